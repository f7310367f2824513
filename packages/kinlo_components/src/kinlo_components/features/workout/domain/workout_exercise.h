#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kinlo_components/features/workout/domain/exercise_data.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

struct WorkoutExerciseChanges;

// One exercise slot of a block. The backend does not send "block_name"; the session controller sets
// it on the copies it plays.
struct WorkoutExercise {
    std::int64_t reps = 0;
    std::int64_t rest = 0;
    std::int64_t sets = 0;
    // Seconds.
    std::int64_t duration = 0;
    bool isAmrap = false;
    bool isTimed = false;
    // A number or a text on the wire (JsonStringToInt); written as text.
    std::int64_t exerciseId = 0;
    std::string exerciseType;
    ExerciseData exerciseData;
    std::optional<std::string> blockName;

    // Throws json::JsonError naming the member (and element) that does not fit.
    static WorkoutExercise fromJson(json::Element element);
    // Every key, in the order of the fields.
    nlohmann::ordered_json toJson() const;
    WorkoutExercise copyWith(const WorkoutExerciseChanges& changes) const;
    std::string toString() const;

    friend bool operator==(const WorkoutExercise&, const WorkoutExercise&) = default;
};

// Fields to replace in copyWith; unset members keep their value. For `blockName`,
// `std::optional<std::string>{}` clears it.
struct WorkoutExerciseChanges {
    std::optional<std::int64_t> reps{};
    std::optional<std::int64_t> rest{};
    std::optional<std::int64_t> sets{};
    std::optional<std::int64_t> duration{};
    std::optional<bool> isAmrap{};
    std::optional<bool> isTimed{};
    std::optional<std::int64_t> exerciseId{};
    std::optional<std::string> exerciseType{};
    std::optional<ExerciseData> exerciseData{};
    std::optional<std::optional<std::string>> blockName{};
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::WorkoutExercise> {
    std::size_t operator()(const kinlo::WorkoutExercise& value) const noexcept;
};
