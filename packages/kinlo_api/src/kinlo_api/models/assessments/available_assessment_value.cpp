#include "kinlo_api/models/assessments/available_assessment_value.h"

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"
#include "kinlo_api/models/assessments/object_fields.h"

#include <array>
#include <string_view>

namespace kinlo {

namespace {
constexpr std::array<std::string_view, 5> kKeys = {"id", "description", "assessment_id", "value",
                                                   "assessment_value_image"};
}  // namespace

AvailableAssessmentValue AvailableAssessmentValue::fromJson(json::Element element) {
    const json::ObjectFields fields(json::requireObject(element, ""), kKeys);
    return AvailableAssessmentValue{
        .id = fields.requireInt(0),
        .description = fields.requireString(1),
        .assessmentId = fields.requireInt(2),
        .value = fields.requireString(3),
        .assessmentValueImage = fields.stringOr(4, ""),
    };
}

void AvailableAssessmentValue::check(json::Element element) {
    const json::ObjectFields fields(json::requireObject(element, ""), kKeys);
    fields.requireInt(0);
    fields.checkString(1);
    fields.requireInt(2);
    fields.checkString(3);
    fields.checkStringOrNull(4);
}

nlohmann::ordered_json AvailableAssessmentValue::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id;
    out["description"] = description;
    out["assessment_id"] = assessmentId;
    out["value"] = value;
    out["assessment_value_image"] = assessmentValueImage;
    return out;
}

std::string AvailableAssessmentValue::toString() const {
    using debug_text::of;
    return "AvailableAssessmentValue(id: " + of(id) + ", description: " + of(description) +
           ", assessmentId: " + of(assessmentId) + ", value: " + of(value) +
           ", assessmentValueImage: " + of(assessmentValueImage) + ")";
}

}  // namespace kinlo

std::size_t std::hash<kinlo::AvailableAssessmentValue>::operator()(
    const kinlo::AvailableAssessmentValue& v) const noexcept {
    std::size_t seed = 0;
    kinlo::hashing::add(seed, v.id);
    kinlo::hashing::add(seed, v.description);
    kinlo::hashing::add(seed, v.assessmentId);
    kinlo::hashing::add(seed, v.value);
    kinlo::hashing::add(seed, v.assessmentValueImage);
    return seed;
}
