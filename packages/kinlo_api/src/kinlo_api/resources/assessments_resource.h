#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kinlo_api/kinlo_api.h"
#include "kinlo_api/models/assessments/assessment.h"
#include "kinlo_api/models/assessments/assessments_dimensions.h"
#include "kinlo_api/models/assessments/user_assessment_value.h"
#include "kinlo_runtime/task.h"

namespace kinlo {

// The assessment endpoints of the backend. The tasks it returns refer neither to it nor to the client.
class AssessmentsResource {
public:
    explicit AssessmentsResource(const KinloApi& api) : _api(&api) {}

    Task<std::vector<Assessment>> getAssessments() const;
    // The same request and checks, decoded for a catalogue (Assessment::catalogueEntryFromJson).
    Task<std::vector<Assessment>> getCatalogueAssessments() const;
    // None when the backend answers 404.
    Task<std::optional<Assessment>> getAssessment(std::int64_t id) const;
    Task<AssessmentsDimensions> getAssessmenstDimensions() const;
    Task<std::vector<UserAssessmentValue>> getUserAssessmentsValues(std::string userId) const;
    // `values` is the "assessment_values" object: id text to a string or to a left/right object.
    Task<void> submitAssessmentValue(const nlohmann::ordered_json& values, const std::string& userId) const;

    // [{"user_id": userId, "assessment_values": values}], compact. Throws std::invalid_argument when
    // `values` is not an object.
    static std::string submissionBody(const nlohmann::ordered_json& values, const std::string& userId);

private:
    const KinloApi* _api;
};

}  // namespace kinlo
