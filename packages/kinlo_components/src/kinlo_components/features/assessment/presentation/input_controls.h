#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kinlo_api/models/assessments/available_assessment_value.h"

// What the four input controls report. Each is created fresh for a new control key, so a fresh one
// has no selection; each reports an answer text through `valueChanged`.
namespace kinlo {

using ValueChanged = std::function<void(const std::string& value)>;

// One expandable panel per value; opening a panel selects its value. At most one is open.
class DropDownValues {
public:
    static constexpr std::uint32_t kSelectedColor = 0xFFE0F5FA;
    static constexpr std::uint32_t kOtherColor = 0xFFE7EEF5;

    DropDownValues(std::vector<AvailableAssessmentValue> values, ValueChanged valueChanged);

    const std::vector<AvailableAssessmentValue>& values() const { return _values; }
    // The list's expansion callback for panel `index`; closing changes nothing.
    void expansionChanged(std::size_t index, bool isExpanded);

    // The id of the selected (and open) panel's value.
    std::optional<std::int64_t> selectedId() const { return _selectedId; }
    bool isOpen(std::size_t index) const;
    // The selected panel's header does not react to taps.
    bool canTapHeader(std::size_t index) const { return index < _values.size() && !isOpen(index); }
    std::uint32_t panelColor(std::size_t index) const { return isOpen(index) ? kSelectedColor : kOtherColor; }
    static int elevation(bool hideDropShadow) { return hideDropShadow ? 0 : 3; }

private:
    std::vector<AvailableAssessmentValue> _values;
    ValueChanged _valueChanged;
    std::optional<std::int64_t> _selectedId;
};

// A grid of one button per value, under the assessment's video when it has one.
class MultipleChoiceValues {
public:
    static constexpr std::uint32_t kSelectedColor = 0xFFD6F6F3;

    // A non-empty `preselectedValue` selects the button with that value text, without reporting it.
    MultipleChoiceValues(std::vector<AvailableAssessmentValue> values, std::string videoUrl,
                         ValueChanged valueChanged, std::optional<std::string> preselectedValue = std::nullopt);

    const std::vector<AvailableAssessmentValue>& values() const { return _values; }
    bool hasVideo() const { return !_videoUrl.empty(); }
    const std::string& videoUrl() const { return _videoUrl; }
    int columns() const { return hasVideo() ? 2 : 1; }

    // A press on button `index`; out of range does nothing.
    void press(std::size_t index);
    std::optional<std::size_t> selectedIndex() const { return _selectedIndex; }
    bool isSelected(std::size_t index) const { return _selectedIndex == index; }
    static int elevation(bool hideDropShadow) { return hideDropShadow ? 0 : 1; }

private:
    std::vector<AvailableAssessmentValue> _values;
    std::string _videoUrl;
    ValueChanged _valueChanged;
    std::optional<std::size_t> _selectedIndex;
};

// A picture per value and a slider from 1 to the number of values; reports nothing before the first
// drag. Without values it shows nothing and cannot be answered.
class DiscreteSliderValues {
public:
    static constexpr double kTallScreen = 670;

    DiscreteSliderValues(std::vector<AvailableAssessmentValue> values, ValueChanged valueChanged);

    bool available() const { return !_values.empty(); }
    double minimum() const { return 1; }
    double maximum() const { return static_cast<double>(_values.size()); }
    double position() const { return _position; }
    // The picture of the current position; empty without values.
    std::string image() const;
    const std::vector<std::string>& images() const { return _images; }
    static double gap(double screenHeight) { return screenHeight >= kTallScreen ? 48 : 0; }

    // The end of a drag at `x` (clamped to the range): the picture follows and value trunc(x) is reported.
    void dragEnded(double x);

private:
    std::size_t indexAt(double x) const;

    std::vector<AvailableAssessmentValue> _values;
    std::vector<std::string> _images;
    ValueChanged _valueChanged;
    double _position = 1;
};

// A paused video and a slider over its whole seconds; reports the chosen second.
class VideoSliderValues {
public:
    enum class Phase { preparing, ready, failed };
    static constexpr double kGap = 30;

    VideoSliderValues(std::string videoUrl, ValueChanged valueChanged);

    const std::string& videoUrl() const { return _videoUrl; }
    Phase phase() const { return _phase; }
    // The player is prepared: the slider runs from 0 to the duration's whole seconds.
    void playerReady(double durationSeconds);
    // The video cannot be played: the control stays empty and the assessment cannot be answered.
    void playerFailed();

    double minimum() const { return 0; }
    double maximum() const { return _maximum; }
    double position() const { return _position; }

    // The end of a drag at `x`: reports trunc(x) as decimal text and returns that second, where the
    // player seeks to. Nothing happens (none) before the player is ready.
    std::optional<std::int64_t> dragEnded(double x);

private:
    std::string _videoUrl;
    ValueChanged _valueChanged;
    Phase _phase = Phase::preparing;
    double _maximum = 0;
    double _position = 0;
};

}  // namespace kinlo
