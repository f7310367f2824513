#include "kinlo_components/features/workout/domain/template_attributes.h"

#include <array>
#include <string_view>

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"
#include "kinlo_api/models/assessments/object_fields.h"
#include "kinlo_components/features/workout/domain/record_fields.h"

namespace kinlo {

namespace {
std::string readText(json::Element value) {
    return json::requireString(value, "");
}
std::int64_t readInt(json::Element value) {
    return json::requireInt(value, "");
}
constexpr std::array<std::string_view, 3> kKeys = {"Modality", "Duration", "Area_of_body"};
}  // namespace

TemplateAttributes TemplateAttributes::fromJson(json::Element element) {
    const json::ObjectFields fields(json::requireObject(element, ""), kKeys);
    return TemplateAttributes{
        .modality = fields.decodeArray(0, readText),
        .duration = fields.decodeArray(1, readInt),
        .areaOfBody = fields.decodeArray(2, readText),
    };
}

nlohmann::ordered_json TemplateAttributes::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["Modality"] = nlohmann::ordered_json(modality.view());
    out["Duration"] = nlohmann::ordered_json(duration.view());
    out["Area_of_body"] = nlohmann::ordered_json(areaOfBody.view());
    return out;
}

TemplateAttributes TemplateAttributes::copyWith(const TemplateAttributesChanges& changes) const {
    return TemplateAttributes{
        .modality = changes.modality.value_or(modality),
        .duration = changes.duration.value_or(duration),
        .areaOfBody = changes.areaOfBody.value_or(areaOfBody),
    };
}

std::string TemplateAttributes::toString() const {
    using debug_text::of;
    return "TemplateAttributes(modality: " + of(modality) + ", duration: " + of(duration) +
           ", areaOfBody: " + of(areaOfBody) + ")";
}

}  // namespace kinlo

std::size_t std::hash<kinlo::TemplateAttributes>::operator()(
    const kinlo::TemplateAttributes& value) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, value.modality);
    add(seed, value.duration);
    add(seed, value.areaOfBody);
    return seed;
}
