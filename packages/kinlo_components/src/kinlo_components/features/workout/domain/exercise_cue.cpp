#include "kinlo_components/features/workout/domain/exercise_cue.h"

#include <array>
#include <string_view>

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"
#include "kinlo_api/models/assessments/object_fields.h"

namespace kinlo::workout {

namespace {
constexpr std::array<std::string_view, 5> kKeys = {"id", "exercise_id", "label", "created_at", "updated_at"};
}  // namespace

ExerciseCue ExerciseCue::fromJson(json::Element element) {
    const json::ObjectFields fields(json::requireObject(element, ""), kKeys);
    return ExerciseCue{
        .id = fields.requireInt(0),
        .exerciseId = fields.requireInt(1),
        .label = fields.requireString(2),
        .createdAt = json::requireDateTime(fields.require(3), kKeys[3]),
        .updatedAt = json::requireDateTime(fields.require(4), kKeys[4]),
    };
}

nlohmann::ordered_json ExerciseCue::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id;
    out["exercise_id"] = exerciseId;
    out["label"] = label;
    out["created_at"] = createdAt.toIso8601();
    out["updated_at"] = updatedAt.toIso8601();
    return out;
}

ExerciseCue ExerciseCue::copyWith(const ExerciseCueChanges& changes) const {
    return ExerciseCue{
        .id = changes.id.value_or(id),
        .exerciseId = changes.exerciseId.value_or(exerciseId),
        .label = changes.label.value_or(label),
        .createdAt = changes.createdAt.value_or(createdAt),
        .updatedAt = changes.updatedAt.value_or(updatedAt),
    };
}

std::string ExerciseCue::toString() const {
    using debug_text::of;
    return "ExerciseCue(id: " + of(id) + ", exerciseId: " + of(exerciseId) + ", label: " + of(label) +
           ", createdAt: " + of(createdAt) + ", updatedAt: " + of(updatedAt) + ")";
}

}  // namespace kinlo::workout

std::size_t std::hash<kinlo::workout::ExerciseCue>::operator()(
    const kinlo::workout::ExerciseCue& value) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, value.id);
    add(seed, value.exerciseId);
    add(seed, value.label);
    add(seed, value.createdAt);
    add(seed, value.updatedAt);
    return seed;
}
