#include "kinlo_api/models/assessments/assessment_serie.h"

#include "kinlo_api/models/assessments/debug_text.h"

namespace kinlo {

AssessmentSerie AssessmentSerie::fromJson(json::Element element) {
    const json::Object object = json::requireObject(element, "");
    return AssessmentSerie{
        .id = json::requireInt(object, "id"),
        .name = json::requireString(object, "name"),
        .order = json::intOr(object, "order", 0),
        .description = json::requireString(object, "description"),
        .thumbnailUrl = json::requireString(object, "thumbnail_url"),
    };
}

nlohmann::ordered_json AssessmentSerie::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id;
    out["name"] = name;
    out["order"] = order;
    out["description"] = description;
    out["thumbnail_url"] = thumbnailUrl;
    return out;
}

std::string AssessmentSerie::toString() const {
    using debug_text::of;
    return "AssessmentSerie(id: " + of(id) + ", name: " + of(name) + ", order: " + of(order) +
           ", description: " + of(description) + ", thumbnailUrl: " + of(thumbnailUrl) + ")";
}

}  // namespace kinlo
