#include "kinlo_components/features/assessment/presentation/input_controls.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kinlo {

namespace {
void report(const ValueChanged& valueChanged, const std::string& value) {
    if (valueChanged) valueChanged(value);
}
}  // namespace

DropDownValues::DropDownValues(std::vector<AvailableAssessmentValue> values, ValueChanged valueChanged)
    : _values(std::move(values)), _valueChanged(std::move(valueChanged)) {}

void DropDownValues::expansionChanged(std::size_t index, bool isExpanded) {
    if (!isExpanded || index >= _values.size()) return;
    _selectedId = _values[index].id;
    report(_valueChanged, _values[index].value);
}

bool DropDownValues::isOpen(std::size_t index) const {
    return index < _values.size() && _selectedId == _values[index].id;
}

MultipleChoiceValues::MultipleChoiceValues(std::vector<AvailableAssessmentValue> values, std::string videoUrl,
                                           ValueChanged valueChanged, std::optional<std::string> preselectedValue)
    : _values(std::move(values)), _videoUrl(std::move(videoUrl)), _valueChanged(std::move(valueChanged)) {
    if (preselectedValue && !preselectedValue->empty()) {
        const auto found = std::find_if(_values.begin(), _values.end(),
                                        [&](const AvailableAssessmentValue& v) { return v.value == *preselectedValue; });
        if (found != _values.end()) _selectedIndex = static_cast<std::size_t>(found - _values.begin());
    }
}

void MultipleChoiceValues::press(std::size_t index) {
    if (index >= _values.size()) return;
    _selectedIndex = index;
    report(_valueChanged, _values[index].value);
}

DiscreteSliderValues::DiscreteSliderValues(std::vector<AvailableAssessmentValue> values, ValueChanged valueChanged)
    : _values(std::move(values)), _valueChanged(std::move(valueChanged)) {
    _images.reserve(_values.size());
    for (const AvailableAssessmentValue& value : _values) _images.push_back(value.assessmentValueImage);
}

std::size_t DiscreteSliderValues::indexAt(double x) const {
    const double position = std::trunc(x);
    return static_cast<std::size_t>(position) - 1;
}

std::string DiscreteSliderValues::image() const {
    if (_images.empty()) return {};
    return _images[indexAt(_position)];
}

void DiscreteSliderValues::dragEnded(double x) {
    if (!available() || std::isnan(x)) return;
    _position = std::clamp(x, minimum(), maximum());
    report(_valueChanged, _values[indexAt(_position)].value);
}

VideoSliderValues::VideoSliderValues(std::string videoUrl, ValueChanged valueChanged)
    : _videoUrl(std::move(videoUrl)), _valueChanged(std::move(valueChanged)) {}

void VideoSliderValues::playerReady(double durationSeconds) {
    _phase = Phase::ready;
    _maximum = std::isfinite(durationSeconds) && durationSeconds > 0 ? std::trunc(durationSeconds) : 0;
    _position = 0;
}

void VideoSliderValues::playerFailed() { _phase = Phase::failed; }

std::optional<std::int64_t> VideoSliderValues::dragEnded(double x) {
    if (_phase != Phase::ready || std::isnan(x)) return std::nullopt;
    const auto second = static_cast<std::int64_t>(std::trunc(std::clamp(x, minimum(), _maximum)));
    _position = static_cast<double>(second);
    report(_valueChanged, std::to_string(second));
    return second;
}

}  // namespace kinlo
