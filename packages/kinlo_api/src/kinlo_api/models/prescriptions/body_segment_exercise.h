#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kinlo_api/models/prescriptions/prescribed_exercise.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

// The exercises prescribed for one body segment, in backend order.
struct BodySegmentExercise {
    std::int64_t bodySegmentId = 0;
    // Carried as the backend reports it, not interpreted.
    std::string status;
    std::string label;
    std::vector<PrescribedExercise> prescribedExercises;

    // The wire key of the exercises is "prescribed_execises", spelt as the backend spells it.
    static BodySegmentExercise fromJson(json::Element element);
    nlohmann::ordered_json toJson() const;
    std::string toString() const;

    friend bool operator==(const BodySegmentExercise&, const BodySegmentExercise&) = default;
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::BodySegmentExercise> {
    std::size_t operator()(const kinlo::BodySegmentExercise& segment) const noexcept;
};
