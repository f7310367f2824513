#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kinlo_api/models/prescriptions/exercise_cue.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

// One exercise prescribed to the user. The four URLs are never null: absent ones are empty texts.
struct PrescribedExercise {
    std::int64_t id = 0;
    std::string name;
    bool isBilateral = false;
    // Seconds; 0 when the backend gives none.
    std::int64_t recommendedDuration = 0;
    std::string exerciseVideo;
    std::string exerciseImage;
    std::string exerciseAudioCue;
    std::string exerciseAudioName;
    std::vector<ExerciseCue> exerciseCues;

    static PrescribedExercise fromJson(json::Element element);
    nlohmann::ordered_json toJson() const;
    std::string toString() const;

    friend bool operator==(const PrescribedExercise&, const PrescribedExercise&) = default;
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::PrescribedExercise> {
    std::size_t operator()(const kinlo::PrescribedExercise& exercise) const noexcept;
};
