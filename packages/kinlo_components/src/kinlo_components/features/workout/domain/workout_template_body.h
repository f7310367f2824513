#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kinlo_components/features/workout/domain/read_only_list.h"
#include "kinlo_components/features/workout/domain/workout_block.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

struct WorkoutTemplateBodyChanges;

// The content of a workout.
struct WorkoutTemplateBody {
    std::string workoutName;
    ReadOnlyList<WorkoutBlock> workoutBlocks;
    // Minutes.
    std::int64_t workoutDuration = 0;
    std::string workoutModality;
    std::string workoutDescription;
    std::string workoutAreaOfBody;
    ReadOnlyList<std::string> requiredEquipmentLabels;

    // Throws json::JsonError naming the member (and element) that does not fit.
    static WorkoutTemplateBody fromJson(json::Element element);
    // Every key, in the order of the fields.
    nlohmann::ordered_json toJson() const;
    WorkoutTemplateBody copyWith(const WorkoutTemplateBodyChanges& changes) const;
    std::string toString() const;

    friend bool operator==(const WorkoutTemplateBody&, const WorkoutTemplateBody&) = default;
};

// Fields to replace in copyWith; unset members keep their value.
struct WorkoutTemplateBodyChanges {
    std::optional<std::string> workoutName{};
    std::optional<ReadOnlyList<WorkoutBlock>> workoutBlocks{};
    std::optional<std::int64_t> workoutDuration{};
    std::optional<std::string> workoutModality{};
    std::optional<std::string> workoutDescription{};
    std::optional<std::string> workoutAreaOfBody{};
    std::optional<ReadOnlyList<std::string>> requiredEquipmentLabels{};
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::WorkoutTemplateBody> {
    std::size_t operator()(const kinlo::WorkoutTemplateBody& value) const noexcept;
};
