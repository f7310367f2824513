#include "kinlo_components/features/workout/domain/workout_block.h"

#include <array>
#include <string_view>

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"
#include "kinlo_api/models/assessments/object_fields.h"
#include "kinlo_components/features/workout/domain/record_fields.h"

namespace kinlo {

namespace {
constexpr std::array<std::string_view, 4> kKeys = {"exercises", "block_name", "number_of_repetitions",
                                                   "block_description"};
}  // namespace

WorkoutBlock WorkoutBlock::fromJson(json::Element element) {
    const json::ObjectFields fields(json::requireObject(element, ""), kKeys);
    return WorkoutBlock{
        .workoutExercises = json::listOrEmpty(fields, 0, WorkoutExercise::fromJson),
        .blockName = fields.requireString(1),
        .numberOfRepetitions = fields.requireInt(2),
        .blockDescription = fields.stringOr(3, ""),
    };
}

nlohmann::ordered_json WorkoutBlock::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["exercises"] = toJsonArray(workoutExercises);
    out["block_name"] = blockName;
    out["number_of_repetitions"] = numberOfRepetitions;
    out["block_description"] = blockDescription;
    return out;
}

WorkoutBlock WorkoutBlock::copyWith(const WorkoutBlockChanges& changes) const {
    return WorkoutBlock{
        .workoutExercises = changes.workoutExercises.value_or(workoutExercises),
        .blockName = changes.blockName.value_or(blockName),
        .numberOfRepetitions = changes.numberOfRepetitions.value_or(numberOfRepetitions),
        .blockDescription = changes.blockDescription.value_or(blockDescription),
    };
}

std::string WorkoutBlock::toString() const {
    using debug_text::of;
    return "WorkoutBlock(workoutExercises: " + of(workoutExercises) + ", blockName: " + of(blockName) +
           ", numberOfRepetitions: " + of(numberOfRepetitions) +
           ", blockDescription: " + of(blockDescription) + ")";
}

}  // namespace kinlo

std::size_t std::hash<kinlo::WorkoutBlock>::operator()(const kinlo::WorkoutBlock& value) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, value.workoutExercises);
    add(seed, value.blockName);
    add(seed, value.numberOfRepetitions);
    add(seed, value.blockDescription);
    return seed;
}
