#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

// One written instruction of a prescribed exercise (the workout session has its own cue record).
struct ExerciseCue {
    std::int64_t id = 0;
    std::int64_t exerciseId = 0;
    std::string label;

    static ExerciseCue fromJson(json::Element element);
    nlohmann::ordered_json toJson() const;
    std::string toString() const;

    friend bool operator==(const ExerciseCue&, const ExerciseCue&) = default;
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::ExerciseCue> {
    std::size_t operator()(const kinlo::ExerciseCue& cue) const noexcept;
};
