#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kinlo_components/features/workout/domain/read_only_list.h"
#include "kinlo_components/features/workout/domain/workout_template.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

struct WorkoutCategoryChanges;

// A category of pre-made workouts, matched to templates by tags. The host sends these in its
// configuration; the pre-made screen fills `workoutTemplates` with the matches.
struct WorkoutCategory {
    std::string name;
    ReadOnlyList<std::string> tags;
    ReadOnlyList<WorkoutTemplate> workoutTemplates;

    // Throws json::JsonError naming the member (and element) that does not fit.
    static WorkoutCategory fromJson(json::Element element);
    // Every key, in the order of the fields.
    nlohmann::ordered_json toJson() const;
    WorkoutCategory copyWith(const WorkoutCategoryChanges& changes) const;
    std::string toString() const;

    friend bool operator==(const WorkoutCategory&, const WorkoutCategory&) = default;
};

// Fields to replace in copyWith; unset members keep their value.
struct WorkoutCategoryChanges {
    std::optional<std::string> name{};
    std::optional<ReadOnlyList<std::string>> tags{};
    std::optional<ReadOnlyList<WorkoutTemplate>> workoutTemplates{};
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::WorkoutCategory> {
    std::size_t operator()(const kinlo::WorkoutCategory& value) const noexcept;
};
