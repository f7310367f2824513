#include "kinlo_api/models/assessments/assessments_dimensions.h"

#include "kinlo_api/models/assessments/debug_text.h"

namespace kinlo {

AssessmentsDimensions AssessmentsDimensions::fromJson(json::Element element) {
    const json::Object object = json::requireObject(element, "");
    return AssessmentsDimensions{
        .assessmentSeries = json::decodeArrayMember(object, "assessment_series", AssessmentSerie::fromJson),
        .assessmentCategories =
            json::decodeArrayMember(object, "assessment_categories", AssessmentCategory::fromJson),
    };
}

nlohmann::ordered_json AssessmentsDimensions::toJson() const {
    nlohmann::ordered_json series = nlohmann::ordered_json::array();
    for (const AssessmentSerie& serie : assessmentSeries) series.push_back(serie.toJson());
    nlohmann::ordered_json categories = nlohmann::ordered_json::array();
    for (const AssessmentCategory& category : assessmentCategories) categories.push_back(category.toJson());
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["assessment_series"] = std::move(series);
    out["assessment_categories"] = std::move(categories);
    return out;
}

std::string AssessmentsDimensions::toString() const {
    using debug_text::of;
    return "AssessmentsDimensions(assessmentSeries: " + of(assessmentSeries) +
           ", assessmentCategories: " + of(assessmentCategories) + ")";
}

}  // namespace kinlo
