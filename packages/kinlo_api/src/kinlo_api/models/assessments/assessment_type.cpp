#include "kinlo_api/models/assessments/assessment_type.h"

#include <array>
#include <utility>

#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

namespace {

struct TypeName {
    AssessmentType type;
    std::string_view json;
    std::string_view name;
};

constexpr std::array<TypeName, 4> kTypes{{
    {AssessmentType::dropdown, "Drop-down", "dropdown"},
    {AssessmentType::videoSlider, "Video-Slider", "videoSlider"},
    {AssessmentType::multipleChoice, "Multiple Choice", "multipleChoice"},
    {AssessmentType::discreteSlider, "Discrete slider", "discreteSlider"},
}};

const TypeName& entryOf(AssessmentType type) {
    return kTypes[static_cast<std::size_t>(type)];
}

}  // namespace

AssessmentType assessmentTypeFromJson(std::string_view text) {
    for (const TypeName& entry : kTypes) {
        if (entry.json == text) return entry.type;
    }
    throw json::JsonError("assessment_type: unknown type " + std::string(text));
}

std::string assessmentTypeToJson(AssessmentType type) { return std::string(entryOf(type).json); }

std::string toString(AssessmentType type) { return "AssessmentType." + std::string(entryOf(type).name); }

}  // namespace kinlo
