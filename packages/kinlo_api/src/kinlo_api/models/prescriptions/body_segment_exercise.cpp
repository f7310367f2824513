#include "kinlo_api/models/prescriptions/body_segment_exercise.h"

#include <array>
#include <string_view>

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"
#include "kinlo_api/models/assessments/object_fields.h"

namespace kinlo {

namespace {
constexpr std::array<std::string_view, 4> kKeys = {"body_segment_id", "status", "label", "prescribed_execises"};
}  // namespace

BodySegmentExercise BodySegmentExercise::fromJson(json::Element element) {
    const json::ObjectFields fields(json::requireObject(element, ""), kKeys);
    return BodySegmentExercise{
        .bodySegmentId = fields.requireInt(0),
        .status = fields.requireString(1),
        .label = fields.requireString(2),
        .prescribedExercises = fields.decodeArray(3, PrescribedExercise::fromJson),
    };
}

nlohmann::ordered_json BodySegmentExercise::toJson() const {
    nlohmann::ordered_json exercises = nlohmann::ordered_json::array();
    for (const PrescribedExercise& exercise : prescribedExercises) exercises.push_back(exercise.toJson());
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["body_segment_id"] = bodySegmentId;
    out["status"] = status;
    out["label"] = label;
    out["prescribed_execises"] = std::move(exercises);
    return out;
}

std::string BodySegmentExercise::toString() const {
    using debug_text::of;
    return "BodySegmentExercise(bodySegmentId: " + of(bodySegmentId) + ", status: " + of(status) +
           ", label: " + of(label) + ", prescribedExercises: " + of(prescribedExercises) + ")";
}

}  // namespace kinlo

std::size_t std::hash<kinlo::BodySegmentExercise>::operator()(const kinlo::BodySegmentExercise& s) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, s.bodySegmentId);
    add(seed, s.status);
    add(seed, s.label);
    add(seed, s.prescribedExercises);
    return seed;
}
