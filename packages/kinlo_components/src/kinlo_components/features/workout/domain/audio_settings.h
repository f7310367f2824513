#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "kinlo_runtime/state/container.h"

namespace kinlo {

struct AudioSettingsChanges;

// Which sounds the exercise player plays: the spoken name, the timing sounds, the spoken form tips.
struct AudioSettings {
    bool audioName = true;
    bool timingCues = true;
    bool formTips = true;

    AudioSettings copyWith(const AudioSettingsChanges& changes) const;
    std::string toString() const;

    friend bool operator==(const AudioSettings&, const AudioSettings&) = default;
};

struct AudioSettingsChanges {
    std::optional<bool> audioName{};
    std::optional<bool> timingCues{};
    std::optional<bool> formTips{};
};

// A holder of one set of audio settings, all on at first; each operation flips one flag.
class AudioSettingsHolder : public Notifier<AudioSettings> {
public:
    AudioSettings build(Ref) override { return AudioSettings{}; }

    void setAudioName() { setState(state().copyWith({.audioName = !state().audioName})); }
    void setTimingCues() { setState(state().copyWith({.timingCues = !state().timingCues})); }
    void setFormTips() { setState(state().copyWith({.formTips = !state().formTips})); }
};

// The texts of an audio settings dialog; the workout and the prescription each have their own.
struct AudioSettingsTexts {
    struct Row {
        std::string title;
        std::string subtitle;
    };
    std::string title;
    std::string description;
    Row audioName;
    Row timingCues;
    Row formTips;
    std::string confirm;
};

// The rows and the title both dialogs share, with their own description and button.
AudioSettingsTexts audioSettingsTexts(std::string description, std::string confirm);

}  // namespace kinlo

template <>
struct std::hash<kinlo::AudioSettings> {
    std::size_t operator()(const kinlo::AudioSettings& settings) const noexcept;
};
