#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kinlo_components/features/workout/domain/read_only_list.h"
#include "kinlo_components/features/workout/domain/workout_exercise.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

struct WorkoutBlockChanges;

// A group of exercises played `numberOfRepetitions` times in a row (0 plays it never).
struct WorkoutBlock {
    // The key on the wire is "exercises".
    ReadOnlyList<WorkoutExercise> workoutExercises;
    std::string blockName;
    std::int64_t numberOfRepetitions = 0;
    std::string blockDescription;

    // Throws json::JsonError naming the member (and element) that does not fit.
    static WorkoutBlock fromJson(json::Element element);
    // Every key, in the order of the fields.
    nlohmann::ordered_json toJson() const;
    WorkoutBlock copyWith(const WorkoutBlockChanges& changes) const;
    std::string toString() const;

    friend bool operator==(const WorkoutBlock&, const WorkoutBlock&) = default;
};

// Fields to replace in copyWith; unset members keep their value.
struct WorkoutBlockChanges {
    std::optional<ReadOnlyList<WorkoutExercise>> workoutExercises{};
    std::optional<std::string> blockName{};
    std::optional<std::int64_t> numberOfRepetitions{};
    std::optional<std::string> blockDescription{};
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::WorkoutBlock> {
    std::size_t operator()(const kinlo::WorkoutBlock& value) const noexcept;
};
