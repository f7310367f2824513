#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kinlo_components/features/workout/domain/date_time.h"
#include "kinlo_components/features/workout/domain/workout_template_body.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

struct WorkoutChanges;

// A workout ready to play: generated from the builder's answers or from a pre-made template.
struct Workout {
    std::int64_t id = 0;
    WorkoutTemplateBody workoutTemplateBody;
    std::int64_t partnerId = 0;
    DateTime createdAt;
    DateTime updatedAt;

    // Throws json::JsonError naming the member (and element) that does not fit.
    static Workout fromJson(json::Element element);
    // Every key, in the order of the fields.
    nlohmann::ordered_json toJson() const;
    Workout copyWith(const WorkoutChanges& changes) const;
    std::string toString() const;

    friend bool operator==(const Workout&, const Workout&) = default;
};

// Fields to replace in copyWith; unset members keep their value.
struct WorkoutChanges {
    std::optional<std::int64_t> id{};
    std::optional<WorkoutTemplateBody> workoutTemplateBody{};
    std::optional<std::int64_t> partnerId{};
    std::optional<DateTime> createdAt{};
    std::optional<DateTime> updatedAt{};
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::Workout> {
    std::size_t operator()(const kinlo::Workout& value) const noexcept;
};
