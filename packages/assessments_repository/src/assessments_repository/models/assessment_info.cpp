/*
 * Builds catalogue entries from a single assessment or from a series with its assessments, and
 * renders them as debug text. The factories set either assessmentId or serieId and repeat that
 * same id in `id`, so `id` alone does not tell the two kinds apart.
 */
#include "assessments_repository/models/assessment_info.h"

#include <algorithm>
#include <utility>

#include "kinlo_api/models/assessments/debug_text.h"

namespace kinlo::assessments_repository {

AssessmentInfo AssessmentInfo::ofAssessment(const Assessment& assessment) {
    return AssessmentInfo{
        .id = assessment.id,
        .name = assessment.label,
        .order = 0,
        .description = assessment.description,
        .thumbnailUrl = assessment.assessmentThumbnail,
        .isComplete = assessment.hasUserData,
        .serieId = std::nullopt,
        .assessmentId = assessment.id,
        .assessments = {},
    };
}

// Only the three strings are moved out. The ids and hasUserData stay readable, and groupCatalogue
// relies on that when it checks the series id afterwards.
AssessmentInfo AssessmentInfo::ofAssessment(Assessment&& assessment) {
    return AssessmentInfo{
        .id = assessment.id,
        .name = std::move(assessment.label),
        .order = 0,
        .description = std::move(assessment.description),
        .thumbnailUrl = std::move(assessment.assessmentThumbnail),
        .isComplete = assessment.hasUserData,
        .serieId = std::nullopt,
        .assessmentId = assessment.id,
        .assessments = {},
    };
}

AssessmentInfo AssessmentInfo::ofSerie(const AssessmentSerie& serie, std::vector<Assessment> assessments) {
    // Computed before the list is moved into the entry. One answered assessment out of three is
    // enough, and an empty series counts as not complete.
    const bool complete =
        std::any_of(assessments.begin(), assessments.end(), [](const Assessment& a) { return a.hasUserData; });
    return AssessmentInfo{
        .id = serie.id,
        .name = serie.name,
        .order = serie.order,
        .description = serie.description,
        .thumbnailUrl = serie.thumbnailUrl,
        .isComplete = complete,
        .serieId = serie.id,
        .assessmentId = std::nullopt,
        .assessments = std::move(assessments),
    };
}

// Prints `assessments` as well, which operator== ignores, so two equal entries can give different
// texts.
std::string AssessmentInfo::toString() const {
    using debug_text::of;
    return "AssessmentInfo(id: " + of(id) + ", name: " + of(name) + ", order: " + of(order) +
           ", description: " + of(description) + ", thumbnailUrl: " + of(thumbnailUrl) +
           ", isComplete: " + of(isComplete) + ", serieId: " + of(serieId) + ", assessmentId: " + of(assessmentId) +
           ", assessments: " + of(assessments) + ")";
}

}  // namespace kinlo::assessments_repository
