#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kinlo_api/models/assessments/assessment_serie.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

// A category as the backend sends it, with the series it lists. The catalogue's own group of the
// same name lives in the repository package.
struct AssessmentCategory {
    std::int64_t id = 0;
    std::string name;
    std::int64_t order = 0;
    std::vector<AssessmentSerie> assessmentSeries;

    static AssessmentCategory fromJson(json::Element element);
    nlohmann::ordered_json toJson() const;
    std::string toString() const;

    friend bool operator==(const AssessmentCategory&, const AssessmentCategory&) = default;
};

}  // namespace kinlo
