#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assessments_repository/models/assessment_info.h"

namespace kinlo::assessments_repository {

// One titled group of the catalogue list (not the backend's category record of the same name).
struct AssessmentCategory {
    std::int64_t id = 0;
    std::string name;
    std::int64_t order = 0;
    std::vector<AssessmentInfo> assessmentInfos;

    std::string toString() const;

    friend bool operator==(const AssessmentCategory&, const AssessmentCategory&) = default;
};

}  // namespace kinlo::assessments_repository
