#include "kinlo_components/features/workout/ui/workout_audio_settings_model.h"

#include "kinlo_components/features/workout/presentation/audio_settings_controller.h"

namespace kinlo {

AudioSettingsModel::AudioSettingsModel(QObject* parent)
    : AudioSettingsPageModel(
          workoutAudioSettingsTexts(),
          [](Container& container, std::function<void(const AudioSettings&)> onChange) {
              return container.listen(audioSettingsControllerProvider, std::move(onChange), true);
          },
          [](Container& container) -> AudioSettingsHolder& {
              return container.read(audioSettingsControllerProvider.notifier());
          },
          parent) {}

}  // namespace kinlo
