#include "kinlo_components/features/workout/ui/workout_audio_settings_model.h"

#include "kinlo_components/features/workout/presentation/audio_settings_controller.h"

namespace kinlo {

namespace {
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}
}  // namespace

QString AudioSettingsModel::title() const {
    return qs(workoutAudioSettingsTexts().title);
}
QString AudioSettingsModel::description() const {
    return qs(workoutAudioSettingsTexts().description);
}
QString AudioSettingsModel::audioNameTitle() const {
    return qs(workoutAudioSettingsTexts().audioName.title);
}
QString AudioSettingsModel::audioNameSubtitle() const {
    return qs(workoutAudioSettingsTexts().audioName.subtitle);
}
QString AudioSettingsModel::timingCuesTitle() const {
    return qs(workoutAudioSettingsTexts().timingCues.title);
}
QString AudioSettingsModel::timingCuesSubtitle() const {
    return qs(workoutAudioSettingsTexts().timingCues.subtitle);
}
QString AudioSettingsModel::formTipsTitle() const {
    return qs(workoutAudioSettingsTexts().formTips.title);
}
QString AudioSettingsModel::formTipsSubtitle() const {
    return qs(workoutAudioSettingsTexts().formTips.subtitle);
}
QString AudioSettingsModel::confirmText() const {
    return qs(workoutAudioSettingsTexts().confirm);
}

void AudioSettingsModel::start() {
    _unit = container().listen(
        audioSettingsControllerProvider,
        [this](const AudioSettings& settings) {
            _settings = settings;
            emit settingsChanged();
        },
        true);
}

void AudioSettingsModel::setAudioName() {
    if (navigator() != nullptr) container().read(audioSettingsControllerProvider.notifier()).setAudioName();
}
void AudioSettingsModel::setTimingCues() {
    if (navigator() != nullptr) container().read(audioSettingsControllerProvider.notifier()).setTimingCues();
}
void AudioSettingsModel::setFormTips() {
    if (navigator() != nullptr) container().read(audioSettingsControllerProvider.notifier()).setFormTips();
}

}  // namespace kinlo
