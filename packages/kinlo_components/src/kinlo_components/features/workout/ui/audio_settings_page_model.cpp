#include "kinlo_components/features/workout/ui/audio_settings_page_model.h"

namespace kinlo {

AudioSettingsPageModel::AudioSettingsPageModel(AudioSettingsTexts texts, Listen listen, Holder holder, QObject* parent)
    : PageModel(parent), _texts(std::move(texts)), _listen(std::move(listen)), _holder(std::move(holder)) {}

void AudioSettingsPageModel::start() {
    _unit = _listen(container(), [this](const AudioSettings& settings) {
        _settings = settings;
        emit settingsChanged();
    });
}

void AudioSettingsPageModel::setAudioName() {
    if (navigator() != nullptr) _holder(container()).setAudioName();
}
void AudioSettingsPageModel::setTimingCues() {
    if (navigator() != nullptr) _holder(container()).setTimingCues();
}
void AudioSettingsPageModel::setFormTips() {
    if (navigator() != nullptr) _holder(container()).setFormTips();
}

}  // namespace kinlo
