#include "kinlo_api/models/assessments/user_assessment_value.h"

#include "kinlo_api/models/assessments/debug_text.h"

namespace kinlo {

namespace {
nlohmann::ordered_json optionalJson(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}
}  // namespace

UserAssessmentValue UserAssessmentValue::fromJson(json::Element element) {
    const json::Object object = json::requireObject(element, "");
    return UserAssessmentValue{
        .id = json::requireInt(object, "id"),
        .userId = json::requireString(object, "user_id"),
        .kinloUserId = json::requireInt(object, "kinlo_user_id"),
        .partnerId = json::requireInt(object, "partner_id"),
        .assessmentId = json::requireInt(object, "assessment_id"),
        .value = json::optionalString(object, "value"),
        .leftValue = json::optionalString(object, "left_value"),
        .rightValue = json::optionalString(object, "right_value"),
    };
}

nlohmann::ordered_json UserAssessmentValue::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id;
    out["user_id"] = userId;
    out["kinlo_user_id"] = kinloUserId;
    out["partner_id"] = partnerId;
    out["assessment_id"] = assessmentId;
    out["value"] = optionalJson(value);
    out["left_value"] = optionalJson(leftValue);
    out["right_value"] = optionalJson(rightValue);
    return out;
}

std::string UserAssessmentValue::toString() const {
    using debug_text::of;
    return "UserAssessmentValue(id: " + of(id) + ", userId: " + of(userId) + ", kinloUserId: " + of(kinloUserId) +
           ", partnerId: " + of(partnerId) + ", assessmentId: " + of(assessmentId) + ", value: " + of(value) +
           ", leftValue: " + of(leftValue) + ", rightValue: " + of(rightValue) + ")";
}

}  // namespace kinlo
