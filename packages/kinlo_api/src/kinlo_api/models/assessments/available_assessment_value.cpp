#include "kinlo_api/models/assessments/available_assessment_value.h"

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"

namespace kinlo {

AvailableAssessmentValue AvailableAssessmentValue::fromJson(json::Element element) {
    const json::Object object = json::requireObject(element, "");
    return AvailableAssessmentValue{
        .id = json::requireInt(object, "id"),
        .description = json::requireString(object, "description"),
        .assessmentId = json::requireInt(object, "assessment_id"),
        .value = json::requireString(object, "value"),
        .assessmentValueImage = json::stringOr(object, "assessment_value_image", ""),
    };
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
