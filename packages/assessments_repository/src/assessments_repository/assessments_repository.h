#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "assessments_repository/assessments_failures.h"
#include "assessments_repository/models/assessment_category.h"
#include "assessments_repository/models/assessment_info.h"
#include "kinlo_api/kinlo_api.h"
#include "kinlo_api/models/assessments/assessment.h"
#include "kinlo_api/models/assessments/assessment_category.h"
#include "kinlo_api/models/assessments/user_assessment_value.h"
#include "kinlo_runtime/task.h"

namespace kinlo::assessments_repository {

// The catalogue of assessments with the user's completion marks, over the assessment endpoints.
// Each operation replaces an ApiClientError by its own failure kind; other errors pass through.
// The tasks keep the client alive and do not refer to the repository.
class AssessmentsRepository {
public:
    explicit AssessmentsRepository(std::shared_ptr<const KinloApi> apiClient) : _apiClient(std::move(apiClient)) {}

    // Every assessment, marked when the user has stored an answer for it.
    Task<std::vector<Assessment>> getAssessments(std::string userId) const;
    // GetAssessmentFailure also when the backend knows no such assessment.
    Task<Assessment> getAssessment(std::int64_t id) const;
    // Four requests, one after another: assessments, stored values, dimensions, stored values.
    Task<std::vector<AssessmentCategory>> getAssessmentCategories(std::string userId) const;
    Task<void> submitAssessmentValue(std::string userId, nlohmann::ordered_json values) const;

    const std::shared_ptr<const KinloApi>& apiClient() const { return _apiClient; }

    // `assessments` in their order, each with hasUserData set from `values`.
    static std::vector<Assessment> markAnswered(std::vector<Assessment> assessments,
                                                const std::vector<UserAssessmentValue>& values);
    // The catalogue groups: one unnamed group of everything without categories; otherwise one group
    // per category, of its series or (series-less) of every assessment with a thumbnail.
    static std::vector<AssessmentCategory> groupCatalogue(std::vector<Assessment> assessments,
                                                          const std::vector<kinlo::AssessmentCategory>& categories);

private:
    std::shared_ptr<const KinloApi> _apiClient;
};

}  // namespace kinlo::assessments_repository
