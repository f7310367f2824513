#include "kinlo_components/features/workout/domain/workout_exercise.h"

#include <array>
#include <string_view>

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"
#include "kinlo_api/models/assessments/object_fields.h"
#include "kinlo_components/features/workout/domain/json_string_to_int.h"
#include "kinlo_components/features/workout/domain/record_fields.h"

namespace kinlo {

namespace {
constexpr std::array<std::string_view, 10> kKeys = {
    "reps",     "rest",        "sets",          "duration",      "is_amrap",
    "is_timed", "exercise_id", "exercise_type", "exercise_data", "block_name"};
}  // namespace

WorkoutExercise WorkoutExercise::fromJson(json::Element element) {
    const json::ObjectFields fields(json::requireObject(element, ""), kKeys);
    return WorkoutExercise{
        .reps = fields.requireInt(0),
        .rest = fields.requireInt(1),
        .sets = fields.requireInt(2),
        .duration = fields.requireInt(3),
        .isAmrap = fields.requireBool(4),
        .isTimed = fields.requireBool(5),
        .exerciseId = JsonStringToInt::fromJson(fields.require(6), kKeys[6]),
        .exerciseType = fields.requireString(7),
        .exerciseData = json::requireRecord(fields, 8, kKeys[8], ExerciseData::fromJson),
        .blockName = fields.optionalString(9),
    };
}

nlohmann::ordered_json WorkoutExercise::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["reps"] = reps;
    out["rest"] = rest;
    out["sets"] = sets;
    out["duration"] = duration;
    out["is_amrap"] = isAmrap;
    out["is_timed"] = isTimed;
    out["exercise_id"] = JsonStringToInt::toJson(exerciseId);
    out["exercise_type"] = exerciseType;
    out["exercise_data"] = exerciseData.toJson();
    out["block_name"] = blockName ? nlohmann::ordered_json(*blockName) : nlohmann::ordered_json(nullptr);
    return out;
}

WorkoutExercise WorkoutExercise::copyWith(const WorkoutExerciseChanges& changes) const {
    return WorkoutExercise{
        .reps = changes.reps.value_or(reps),
        .rest = changes.rest.value_or(rest),
        .sets = changes.sets.value_or(sets),
        .duration = changes.duration.value_or(duration),
        .isAmrap = changes.isAmrap.value_or(isAmrap),
        .isTimed = changes.isTimed.value_or(isTimed),
        .exerciseId = changes.exerciseId.value_or(exerciseId),
        .exerciseType = changes.exerciseType.value_or(exerciseType),
        .exerciseData = changes.exerciseData.value_or(exerciseData),
        .blockName = changes.blockName.value_or(blockName),
    };
}

std::string WorkoutExercise::toString() const {
    using debug_text::of;
    return "WorkoutExercise(reps: " + of(reps) + ", rest: " + of(rest) + ", sets: " + of(sets) +
           ", duration: " + of(duration) + ", isAmrap: " + of(isAmrap) + ", isTimed: " + of(isTimed) +
           ", exerciseId: " + of(exerciseId) + ", exerciseType: " + of(exerciseType) +
           ", exerciseData: " + exerciseData.toString() + ", blockName: " + of(blockName) + ")";
}

}  // namespace kinlo

std::size_t std::hash<kinlo::WorkoutExercise>::operator()(
    const kinlo::WorkoutExercise& value) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, value.reps);
    add(seed, value.rest);
    add(seed, value.sets);
    add(seed, value.duration);
    add(seed, value.isAmrap);
    add(seed, value.isTimed);
    add(seed, value.exerciseId);
    add(seed, value.exerciseType);
    add(seed, value.exerciseData);
    add(seed, value.blockName);
    return seed;
}
