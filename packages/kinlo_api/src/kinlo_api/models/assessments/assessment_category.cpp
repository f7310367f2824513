#include "kinlo_api/models/assessments/assessment_category.h"

#include "kinlo_api/models/assessments/debug_text.h"

namespace kinlo {

AssessmentCategory AssessmentCategory::fromJson(json::Element element) {
    const json::Object object = json::requireObject(element, "");
    return AssessmentCategory{
        .id = json::requireInt(object, "id"),
        .name = json::requireString(object, "name"),
        .order = json::intOr(object, "order", 0),
        .assessmentSeries = json::decodeArrayMember(object, "assessment_series", AssessmentSerie::fromJson),
    };
}

nlohmann::ordered_json AssessmentCategory::toJson() const {
    nlohmann::ordered_json series = nlohmann::ordered_json::array();
    for (const AssessmentSerie& serie : assessmentSeries) series.push_back(serie.toJson());
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id;
    out["name"] = name;
    out["order"] = order;
    out["assessment_series"] = std::move(series);
    return out;
}

std::string AssessmentCategory::toString() const {
    using debug_text::of;
    return "AssessmentCategory(id: " + of(id) + ", name: " + of(name) + ", order: " + of(order) +
           ", assessmentSeries: " + of(assessmentSeries) + ")";
}

}  // namespace kinlo
