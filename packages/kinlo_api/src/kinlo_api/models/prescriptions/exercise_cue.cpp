#include "kinlo_api/models/prescriptions/exercise_cue.h"

#include <array>
#include <string_view>

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"
#include "kinlo_api/models/assessments/object_fields.h"

namespace kinlo {

namespace {
constexpr std::array<std::string_view, 3> kKeys = {"id", "exercise_id", "label"};
}  // namespace

ExerciseCue ExerciseCue::fromJson(json::Element element) {
    const json::ObjectFields fields(json::requireObject(element, ""), kKeys);
    return ExerciseCue{
        .id = fields.requireInt(0),
        .exerciseId = fields.requireInt(1),
        .label = fields.requireString(2),
    };
}

nlohmann::ordered_json ExerciseCue::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id;
    out["exercise_id"] = exerciseId;
    out["label"] = label;
    return out;
}

std::string ExerciseCue::toString() const {
    using debug_text::of;
    return "ExerciseCue(id: " + of(id) + ", exerciseId: " + of(exerciseId) + ", label: " + of(label) + ")";
}

}  // namespace kinlo

std::size_t std::hash<kinlo::ExerciseCue>::operator()(const kinlo::ExerciseCue& cue) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, cue.id);
    add(seed, cue.exerciseId);
    add(seed, cue.label);
    return seed;
}
