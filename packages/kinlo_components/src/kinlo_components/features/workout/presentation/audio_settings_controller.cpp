#include "kinlo_components/features/workout/presentation/audio_settings_controller.h"

namespace kinlo {

const NotifierProvider<AudioSettingsController> audioSettingsControllerProvider("audioSettingsControllerProvider",
                                                                                Lifetime::keepAlive);

const AudioSettingsTexts& workoutAudioSettingsTexts() {
    static const AudioSettingsTexts texts = audioSettingsTexts(
        "Select the types of audio you\u2019d like to hear during each exercise.", "Confirm");
    return texts;
}

}  // namespace kinlo
