#include "kinlo_components/features/workout/domain/audio_settings.h"

#include <utility>

#include "kinlo_api/models/assessments/hash_combine.h"

namespace kinlo {

AudioSettings AudioSettings::copyWith(const AudioSettingsChanges& changes) const {
    return AudioSettings{
        .audioName = changes.audioName.value_or(audioName),
        .timingCues = changes.timingCues.value_or(timingCues),
        .formTips = changes.formTips.value_or(formTips),
    };
}

std::string AudioSettings::toString() const {
    auto flag = [](bool on) { return on ? std::string("true") : std::string("false"); };
    return "AudioSettings(audioName: " + flag(audioName) + ", timingCues: " + flag(timingCues) +
           ", formTips: " + flag(formTips) + ")";
}

AudioSettingsTexts audioSettingsTexts(std::string description, std::string confirm) {
    return AudioSettingsTexts{
        .title = "Audio Settings",
        .description = std::move(description),
        .audioName = {"Exercise Name", "Exercise name at beginning of set"},
        .timingCues = {"Timing Cues", "Countdowns and half-way notifications"},
        // The trailing space is the dialog's own text.
        .formTips = {"Form Tips", "Guidance on setting up each exercise "},
        .confirm = std::move(confirm),
    };
}

}  // namespace kinlo

std::size_t std::hash<kinlo::AudioSettings>::operator()(const kinlo::AudioSettings& s) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, s.audioName);
    add(seed, s.timingCues);
    add(seed, s.formTips);
    return seed;
}
