#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kinlo_api/models/assessments/assessment.h"
#include "kinlo_api/models/assessments/assessment_serie.h"

namespace kinlo::assessments_repository {

// One entry of the catalogue list: a single assessment or a whole series. Exactly one of `serieId`
// and `assessmentId` is set.
struct AssessmentInfo {
    std::int64_t id = 0;
    std::string name{};
    std::int64_t order = 0;
    std::string description{};
    std::string thumbnailUrl{};
    bool isComplete = false;
    std::optional<std::int64_t> serieId{};
    std::optional<std::int64_t> assessmentId{};
    // The series' assessments in catalogue order; empty for a single assessment. Not compared.
    std::vector<Assessment> assessments{};

    static AssessmentInfo ofAssessment(const Assessment& assessment);
    // Takes the texts over from an assessment that is not needed afterwards.
    static AssessmentInfo ofAssessment(Assessment&& assessment);
    // Complete when at least one of `assessments` has an answer stored.
    static AssessmentInfo ofSerie(const AssessmentSerie& serie, std::vector<Assessment> assessments);

    std::string toString() const;

    friend bool operator==(const AssessmentInfo& a, const AssessmentInfo& b) {
        return a.id == b.id && a.name == b.name && a.order == b.order && a.description == b.description &&
               a.thumbnailUrl == b.thumbnailUrl && a.isComplete == b.isComplete && a.serieId == b.serieId &&
               a.assessmentId == b.assessmentId;
    }
};

}  // namespace kinlo::assessments_repository
