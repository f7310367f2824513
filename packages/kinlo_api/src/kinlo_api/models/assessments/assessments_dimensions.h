#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kinlo_api/models/assessments/assessment_category.h"
#include "kinlo_api/models/assessments/assessment_serie.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

// The grouping of the catalogue. Only the categories steer it; the top-level series are carried.
struct AssessmentsDimensions {
    std::vector<AssessmentSerie> assessmentSeries;
    std::vector<AssessmentCategory> assessmentCategories;

    static AssessmentsDimensions fromJson(json::Element element);
    nlohmann::ordered_json toJson() const;
    std::string toString() const;

    friend bool operator==(const AssessmentsDimensions&, const AssessmentsDimensions&) = default;
};

}  // namespace kinlo
