#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "kinlo_components/features/workout/domain/read_only_list.h"
#include "kinlo_components/features/workout/domain/workout_category.h"
#include "kinlo_components/features/workout/domain/workout_template.h"

namespace kinlo {

struct WorkoutPregeneratedStateChanges;

// What the sessions page lists.
struct WorkoutPregeneratedState {
    // Returned for the tag "recommended".
    ReadOnlyList<WorkoutTemplate> recommendedWorkouts;
    // Configured categories that matched a template, each with its matches.
    ReadOnlyList<WorkoutCategory> categoriesWithWorkouts;
    // Every template when no category is configured; empty otherwise.
    ReadOnlyList<WorkoutTemplate> workouts;

    WorkoutPregeneratedState copyWith(const WorkoutPregeneratedStateChanges& changes) const;
    std::string toString() const;
    friend bool operator==(const WorkoutPregeneratedState&, const WorkoutPregeneratedState&) = default;
};

struct WorkoutPregeneratedStateChanges {
    std::optional<ReadOnlyList<WorkoutTemplate>> recommendedWorkouts{};
    std::optional<ReadOnlyList<WorkoutCategory>> categoriesWithWorkouts{};
    std::optional<ReadOnlyList<WorkoutTemplate>> workouts{};
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::WorkoutPregeneratedState> {
    std::size_t operator()(const kinlo::WorkoutPregeneratedState& value) const noexcept;
};
