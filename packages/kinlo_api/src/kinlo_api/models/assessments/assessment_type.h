#pragma once

#include <string>
#include <string_view>

namespace kinlo {

// How an assessment is answered; each kind has its own input control.
enum class AssessmentType { dropdown, videoSlider, multipleChoice, discreteSlider };

// The exact backend strings; anything else throws json::JsonError.
AssessmentType assessmentTypeFromJson(std::string_view text);
std::string assessmentTypeToJson(AssessmentType type);
// "AssessmentType.dropdown", ...
std::string toString(AssessmentType type);

}  // namespace kinlo
