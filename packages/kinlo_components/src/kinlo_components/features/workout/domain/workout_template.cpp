#include "kinlo_components/features/workout/domain/workout_template.h"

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
constexpr std::array<std::string_view, 10> kKeys = {
    "id",       "name",         "num_exercises",    "link_to_image", "modality",
    "duration", "area_of_body", "equipment_needed", "tags",          "description"};
}  // namespace

WorkoutTemplate WorkoutTemplate::fromJson(json::Element element) {
    const json::ObjectFields fields(json::requireObject(element, ""), kKeys);
    return WorkoutTemplate{
        .id = fields.requireInt(0),
        .name = fields.requireString(1),
        .numExercises = fields.requireInt(2),
        .linkToImage = fields.stringOr(3, ""),
        .modality = fields.requireString(4),
        .duration = fields.requireInt(5),
        .areaOfBody = fields.stringOr(6, ""),
        .equipmentNeeded = json::listOrEmpty(fields, 7, readInt),
        .tags = json::listOrEmpty(fields, 8, readText),
        .description = fields.stringOr(9, ""),
    };
}

nlohmann::ordered_json WorkoutTemplate::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id;
    out["name"] = name;
    out["num_exercises"] = numExercises;
    out["link_to_image"] = linkToImage;
    out["modality"] = modality;
    out["duration"] = duration;
    out["area_of_body"] = areaOfBody;
    out["equipment_needed"] = nlohmann::ordered_json(equipmentNeeded.view());
    out["tags"] = nlohmann::ordered_json(tags.view());
    out["description"] = description;
    return out;
}

WorkoutTemplate WorkoutTemplate::copyWith(const WorkoutTemplateChanges& changes) const {
    return WorkoutTemplate{
        .id = changes.id.value_or(id),
        .name = changes.name.value_or(name),
        .numExercises = changes.numExercises.value_or(numExercises),
        .linkToImage = changes.linkToImage.value_or(linkToImage),
        .modality = changes.modality.value_or(modality),
        .duration = changes.duration.value_or(duration),
        .areaOfBody = changes.areaOfBody.value_or(areaOfBody),
        .equipmentNeeded = changes.equipmentNeeded.value_or(equipmentNeeded),
        .tags = changes.tags.value_or(tags),
        .description = changes.description.value_or(description),
    };
}

std::string WorkoutTemplate::toString() const {
    using debug_text::of;
    return "WorkoutTemplate(id: " + of(id) + ", name: " + of(name) + ", numExercises: " + of(numExercises) +
           ", linkToImage: " + of(linkToImage) + ", modality: " + of(modality) +
           ", duration: " + of(duration) + ", areaOfBody: " + of(areaOfBody) +
           ", equipmentNeeded: " + of(equipmentNeeded) + ", tags: " + of(tags) +
           ", description: " + of(description) + ")";
}

}  // namespace kinlo

std::size_t std::hash<kinlo::WorkoutTemplate>::operator()(
    const kinlo::WorkoutTemplate& value) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, value.id);
    add(seed, value.name);
    add(seed, value.numExercises);
    add(seed, value.linkToImage);
    add(seed, value.modality);
    add(seed, value.duration);
    add(seed, value.areaOfBody);
    add(seed, value.equipmentNeeded);
    add(seed, value.tags);
    add(seed, value.description);
    return seed;
}
