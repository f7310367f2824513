#include "kinlo_components/features/workout/domain/workout.h"

#include <array>
#include <string_view>

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"
#include "kinlo_api/models/assessments/object_fields.h"
#include "kinlo_components/features/workout/domain/record_fields.h"

namespace kinlo {

namespace {
constexpr std::array<std::string_view, 5> kKeys = {"id", "workout_template_body", "partner_id", "created_at",
                                                   "updated_at"};
}  // namespace

Workout Workout::fromJson(json::Element element) {
    const json::ObjectFields fields(json::requireObject(element, ""), kKeys);
    return Workout{
        .id = fields.requireInt(0),
        .workoutTemplateBody = json::requireRecord(fields, 1, kKeys[1], WorkoutTemplateBody::fromJson),
        .partnerId = fields.requireInt(2),
        .createdAt = json::requireDateTime(fields.require(3), kKeys[3]),
        .updatedAt = json::requireDateTime(fields.require(4), kKeys[4]),
    };
}

nlohmann::ordered_json Workout::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id;
    out["workout_template_body"] = workoutTemplateBody.toJson();
    out["partner_id"] = partnerId;
    out["created_at"] = createdAt.toIso8601();
    out["updated_at"] = updatedAt.toIso8601();
    return out;
}

Workout Workout::copyWith(const WorkoutChanges& changes) const {
    return Workout{
        .id = changes.id.value_or(id),
        .workoutTemplateBody = changes.workoutTemplateBody.value_or(workoutTemplateBody),
        .partnerId = changes.partnerId.value_or(partnerId),
        .createdAt = changes.createdAt.value_or(createdAt),
        .updatedAt = changes.updatedAt.value_or(updatedAt),
    };
}

std::string Workout::toString() const {
    using debug_text::of;
    return "Workout(id: " + of(id) + ", workoutTemplateBody: " + workoutTemplateBody.toString() +
           ", partnerId: " + of(partnerId) + ", createdAt: " + of(createdAt) +
           ", updatedAt: " + of(updatedAt) + ")";
}

}  // namespace kinlo

std::size_t std::hash<kinlo::Workout>::operator()(const kinlo::Workout& value) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, value.id);
    add(seed, value.workoutTemplateBody);
    add(seed, value.partnerId);
    add(seed, value.createdAt);
    add(seed, value.updatedAt);
    return seed;
}
