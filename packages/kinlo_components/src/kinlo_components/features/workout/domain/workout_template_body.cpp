#include "kinlo_components/features/workout/domain/workout_template_body.h"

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
constexpr std::array<std::string_view, 7> kKeys = {
    "workout_name",        "workout_blocks",       "workout_duration",         "workout_modality",
    "workout_description", "workout_area_of_body", "required_equipment_labels"};
}  // namespace

WorkoutTemplateBody WorkoutTemplateBody::fromJson(json::Element element) {
    const json::ObjectFields fields(json::requireObject(element, ""), kKeys);
    return WorkoutTemplateBody{
        .workoutName = fields.requireString(0),
        .workoutBlocks = fields.decodeArray(1, WorkoutBlock::fromJson),
        .workoutDuration = fields.requireInt(2),
        .workoutModality = fields.requireString(3),
        .workoutDescription = fields.requireString(4),
        .workoutAreaOfBody = fields.requireString(5),
        .requiredEquipmentLabels = json::listOrEmpty(fields, 6, readText),
    };
}

nlohmann::ordered_json WorkoutTemplateBody::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["workout_name"] = workoutName;
    out["workout_blocks"] = toJsonArray(workoutBlocks);
    out["workout_duration"] = workoutDuration;
    out["workout_modality"] = workoutModality;
    out["workout_description"] = workoutDescription;
    out["workout_area_of_body"] = workoutAreaOfBody;
    out["required_equipment_labels"] = nlohmann::ordered_json(requiredEquipmentLabels.view());
    return out;
}

WorkoutTemplateBody WorkoutTemplateBody::copyWith(const WorkoutTemplateBodyChanges& changes) const {
    return WorkoutTemplateBody{
        .workoutName = changes.workoutName.value_or(workoutName),
        .workoutBlocks = changes.workoutBlocks.value_or(workoutBlocks),
        .workoutDuration = changes.workoutDuration.value_or(workoutDuration),
        .workoutModality = changes.workoutModality.value_or(workoutModality),
        .workoutDescription = changes.workoutDescription.value_or(workoutDescription),
        .workoutAreaOfBody = changes.workoutAreaOfBody.value_or(workoutAreaOfBody),
        .requiredEquipmentLabels = changes.requiredEquipmentLabels.value_or(requiredEquipmentLabels),
    };
}

std::string WorkoutTemplateBody::toString() const {
    using debug_text::of;
    return "WorkoutTemplateBody(workoutName: " + of(workoutName) + ", workoutBlocks: " + of(workoutBlocks) +
           ", workoutDuration: " + of(workoutDuration) + ", workoutModality: " + of(workoutModality) +
           ", workoutDescription: " + of(workoutDescription) +
           ", workoutAreaOfBody: " + of(workoutAreaOfBody) +
           ", requiredEquipmentLabels: " + of(requiredEquipmentLabels) + ")";
}

}  // namespace kinlo

std::size_t std::hash<kinlo::WorkoutTemplateBody>::operator()(
    const kinlo::WorkoutTemplateBody& value) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, value.workoutName);
    add(seed, value.workoutBlocks);
    add(seed, value.workoutDuration);
    add(seed, value.workoutModality);
    add(seed, value.workoutDescription);
    add(seed, value.workoutAreaOfBody);
    add(seed, value.requiredEquipmentLabels);
    return seed;
}
