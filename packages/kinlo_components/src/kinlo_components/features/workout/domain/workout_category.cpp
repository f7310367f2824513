#include "kinlo_components/features/workout/domain/workout_category.h"

#include <array>
#include <string_view>

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"
#include "kinlo_api/models/assessments/object_fields.h"
#include "kinlo_components/features/workout/domain/record_fields.h"

namespace kinlo {

namespace {
std::string readText(json::Element value) {
    return json::requireString(value, "");
}
constexpr std::array<std::string_view, 3> kKeys = {"name", "tags", "workout_templates"};
}  // namespace

WorkoutCategory WorkoutCategory::fromJson(json::Element element) {
    const json::ObjectFields fields(json::requireObject(element, ""), kKeys);
    return WorkoutCategory{
        .name = fields.requireString(0),
        .tags = json::listOrEmpty(fields, 1, readText),
        .workoutTemplates = json::listOrEmpty(fields, 2, WorkoutTemplate::fromJson),
    };
}

nlohmann::ordered_json WorkoutCategory::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["name"] = name;
    out["tags"] = nlohmann::ordered_json(tags.view());
    out["workout_templates"] = toJsonArray(workoutTemplates);
    return out;
}

WorkoutCategory WorkoutCategory::copyWith(const WorkoutCategoryChanges& changes) const {
    return WorkoutCategory{
        .name = changes.name.value_or(name),
        .tags = changes.tags.value_or(tags),
        .workoutTemplates = changes.workoutTemplates.value_or(workoutTemplates),
    };
}

std::string WorkoutCategory::toString() const {
    using debug_text::of;
    return "WorkoutCategory(name: " + of(name) + ", tags: " + of(tags) +
           ", workoutTemplates: " + of(workoutTemplates) + ")";
}

}  // namespace kinlo

std::size_t std::hash<kinlo::WorkoutCategory>::operator()(
    const kinlo::WorkoutCategory& value) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, value.name);
    add(seed, value.tags);
    add(seed, value.workoutTemplates);
    return seed;
}
