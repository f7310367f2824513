#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kinlo_components/features/workout/domain/date_time.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo::workout {

struct ExerciseCueChanges;

// One written form cue of a workout exercise. The prescription cue of the same name has no dates;
// this one lives in its own namespace so both can be used side by side.
struct ExerciseCue {
    std::int64_t id = 0;
    std::int64_t exerciseId = 0;
    std::string label;
    DateTime createdAt;
    DateTime updatedAt;

    // Throws json::JsonError naming the member (and element) that does not fit.
    static ExerciseCue fromJson(json::Element element);
    // Every key, in the order of the fields.
    nlohmann::ordered_json toJson() const;
    ExerciseCue copyWith(const ExerciseCueChanges& changes) const;
    std::string toString() const;

    friend bool operator==(const ExerciseCue&, const ExerciseCue&) = default;
};

// Fields to replace in copyWith; unset members keep their value.
struct ExerciseCueChanges {
    std::optional<std::int64_t> id{};
    std::optional<std::int64_t> exerciseId{};
    std::optional<std::string> label{};
    std::optional<DateTime> createdAt{};
    std::optional<DateTime> updatedAt{};
};

}  // namespace kinlo::workout

template <>
struct std::hash<kinlo::workout::ExerciseCue> {
    std::size_t operator()(const kinlo::workout::ExerciseCue& value) const noexcept;
};
