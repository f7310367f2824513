#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kinlo_components/features/workout/domain/read_only_list.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

struct WorkoutTemplateChanges;

// The summary of a pre-made workout, as the templates list gives it.
struct WorkoutTemplate {
    std::int64_t id = 0;
    std::string name;
    std::int64_t numExercises = 0;
    // URL; "" when there is no picture.
    std::string linkToImage;
    std::string modality;
    // Minutes.
    std::int64_t duration = 0;
    std::string areaOfBody;
    // Equipment ids.
    ReadOnlyList<std::int64_t> equipmentNeeded;
    ReadOnlyList<std::string> tags;
    std::string description;

    // Throws json::JsonError naming the member (and element) that does not fit.
    static WorkoutTemplate fromJson(json::Element element);
    // Every key, in the order of the fields.
    nlohmann::ordered_json toJson() const;
    WorkoutTemplate copyWith(const WorkoutTemplateChanges& changes) const;
    std::string toString() const;

    friend bool operator==(const WorkoutTemplate&, const WorkoutTemplate&) = default;
};

// Fields to replace in copyWith; unset members keep their value.
struct WorkoutTemplateChanges {
    std::optional<std::int64_t> id{};
    std::optional<std::string> name{};
    std::optional<std::int64_t> numExercises{};
    std::optional<std::string> linkToImage{};
    std::optional<std::string> modality{};
    std::optional<std::int64_t> duration{};
    std::optional<std::string> areaOfBody{};
    std::optional<ReadOnlyList<std::int64_t>> equipmentNeeded{};
    std::optional<ReadOnlyList<std::string>> tags{};
    std::optional<std::string> description{};
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::WorkoutTemplate> {
    std::size_t operator()(const kinlo::WorkoutTemplate& value) const noexcept;
};
