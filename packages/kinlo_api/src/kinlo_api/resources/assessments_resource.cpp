#include "kinlo_api/resources/assessments_resource.h"

#include <stdexcept>
#include <utility>

#include "kinlo_api/api_resource.h"

namespace kinlo {

namespace {

std::vector<Assessment> decodeAssessments(json::Element result) {
    return json::decodeArray(json::requireArray(result, "result"), "result", Assessment::fromJson);
}

std::vector<Assessment> decodeCatalogueAssessments(json::Element result) {
    return json::decodeArray(json::requireArray(result, "result"), "result", Assessment::catalogueEntryFromJson);
}

std::vector<UserAssessmentValue> decodeValues(json::Element result) {
    return json::decodeArray(json::requireArray(result, "result"), "result", UserAssessmentValue::fromJson);
}

}  // namespace

Task<std::vector<Assessment>> AssessmentsResource::getAssessments() const {
    return fetchRecord<std::vector<Assessment>>("GET /assessments", _api->get("/api/v1/assessments"),
                                                decodeAssessments);
}

Task<std::vector<Assessment>> AssessmentsResource::getCatalogueAssessments() const {
    return fetchRecord<std::vector<Assessment>>("GET /assessments", _api->get("/api/v1/assessments"),
                                                decodeCatalogueAssessments);
}

Task<std::optional<Assessment>> AssessmentsResource::getAssessment(std::int64_t id) const {
    const std::string text = std::to_string(id);
    return fetchOptionalRecord<Assessment>("GET /assessments/" + text, _api->get("/api/v1/assessments/" + text),
                                           Assessment::fromJson);
}

Task<AssessmentsDimensions> AssessmentsResource::getAssessmenstDimensions() const {
    return fetchRecord<AssessmentsDimensions>("GET /api/v1/assessments_dimensions",
                                              _api->get("/api/v1/assessments_dimensions"),
                                              AssessmentsDimensions::fromJson);
}

Task<std::vector<UserAssessmentValue>> AssessmentsResource::getUserAssessmentsValues(std::string userId) const {
    return fetchRecord<std::vector<UserAssessmentValue>>(
        "GET /api/v1/assessment_values",
        _api->get("/api/v1/assessment_values", QueryParameters{{"user_id", std::move(userId)}}), decodeValues);
}

Task<void> AssessmentsResource::submitAssessmentValue(const nlohmann::ordered_json& values,
                                                      const std::string& userId) const {
    return submit("POST /api/v1/assessment_values",
                  _api->post("/api/v1/assessment_values", submissionBody(values, userId)));
}

std::string AssessmentsResource::submissionBody(const nlohmann::ordered_json& values, const std::string& userId) {
    if (!values.is_object()) throw std::invalid_argument("assessment_values must be a JSON object");
    nlohmann::ordered_json submission = nlohmann::ordered_json::object();
    submission["user_id"] = userId;
    submission["assessment_values"] = values;
    nlohmann::ordered_json body = nlohmann::ordered_json::array();
    body.push_back(std::move(submission));
    // Texts from the user's answers may hold any bytes; invalid UTF-8 is replaced, never thrown on.
    return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kinlo
