#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kinlo_components/features/workout/domain/equipment.h"
#include "kinlo_components/features/workout/domain/exercise_cue.h"
#include "kinlo_components/features/workout/domain/read_only_list.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

struct ExerciseDataChanges;

// The descriptive and media data of one exercise. Every key is optional; URLs are "" when absent.
struct ExerciseData {
    std::int64_t id = 0;
    std::string name;
    bool isBilateral = false;
    ReadOnlyList<std::string> tags;
    // Seconds.
    std::int64_t recommendedDuration = 0;
    std::string exerciseVideoUrl;
    std::string exerciseImageUrl;
    ReadOnlyList<Equipment> exerciseEquipment;
    ReadOnlyList<workout::ExerciseCue> exerciseCues;
    // The spoken form tips.
    std::string exerciseAudioCueUrl;
    // The spoken exercise name.
    std::string exerciseAudioNameUrl;

    // Throws json::JsonError naming the member (and element) that does not fit.
    static ExerciseData fromJson(json::Element element);
    // Every key, in the order of the fields.
    nlohmann::ordered_json toJson() const;
    ExerciseData copyWith(const ExerciseDataChanges& changes) const;
    std::string toString() const;

    // The `label` of every cue, in order: the form cues the exercise screen shows.
    std::vector<std::string> getExerciseCues() const;

    friend bool operator==(const ExerciseData&, const ExerciseData&) = default;
};

// Fields to replace in copyWith; unset members keep their value.
struct ExerciseDataChanges {
    std::optional<std::int64_t> id{};
    std::optional<std::string> name{};
    std::optional<bool> isBilateral{};
    std::optional<ReadOnlyList<std::string>> tags{};
    std::optional<std::int64_t> recommendedDuration{};
    std::optional<std::string> exerciseVideoUrl{};
    std::optional<std::string> exerciseImageUrl{};
    std::optional<ReadOnlyList<Equipment>> exerciseEquipment{};
    std::optional<ReadOnlyList<workout::ExerciseCue>> exerciseCues{};
    std::optional<std::string> exerciseAudioCueUrl{};
    std::optional<std::string> exerciseAudioNameUrl{};
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::ExerciseData> {
    std::size_t operator()(const kinlo::ExerciseData& value) const noexcept;
};
