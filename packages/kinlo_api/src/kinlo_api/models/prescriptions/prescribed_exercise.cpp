#include "kinlo_api/models/prescriptions/prescribed_exercise.h"

#include <array>
#include <string_view>

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"
#include "kinlo_api/models/assessments/object_fields.h"

namespace kinlo {

namespace {
constexpr std::array<std::string_view, 9> kKeys = {
    "id", "name", "is_bilateral", "recommended_duration", "exercise_video", "exercise_image",
    "exercise_audio_cue", "exercise_audio_name", "exercise_cues"};
}  // namespace

PrescribedExercise PrescribedExercise::fromJson(json::Element element) {
    const json::ObjectFields fields(json::requireObject(element, ""), kKeys);
    return PrescribedExercise{
        .id = fields.requireInt(0),
        .name = fields.requireString(1),
        .isBilateral = fields.requireBool(2),
        .recommendedDuration = fields.intOr(3, 0),
        .exerciseVideo = fields.stringOr(4, ""),
        .exerciseImage = fields.stringOr(5, ""),
        .exerciseAudioCue = fields.stringOr(6, ""),
        .exerciseAudioName = fields.stringOr(7, ""),
        .exerciseCues = fields.decodeArray(8, ExerciseCue::fromJson),
    };
}

nlohmann::ordered_json PrescribedExercise::toJson() const {
    nlohmann::ordered_json cues = nlohmann::ordered_json::array();
    for (const ExerciseCue& cue : exerciseCues) cues.push_back(cue.toJson());
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id;
    out["name"] = name;
    out["is_bilateral"] = isBilateral;
    out["recommended_duration"] = recommendedDuration;
    out["exercise_video"] = exerciseVideo;
    out["exercise_image"] = exerciseImage;
    out["exercise_audio_cue"] = exerciseAudioCue;
    out["exercise_audio_name"] = exerciseAudioName;
    out["exercise_cues"] = std::move(cues);
    return out;
}

std::string PrescribedExercise::toString() const {
    using debug_text::of;
    return "PrescribedExercise(id: " + of(id) + ", name: " + of(name) + ", isBilateral: " + of(isBilateral) +
           ", recommendedDuration: " + of(recommendedDuration) + ", exerciseVideo: " + of(exerciseVideo) +
           ", exerciseImage: " + of(exerciseImage) + ", exerciseAudioCue: " + of(exerciseAudioCue) +
           ", exerciseAudioName: " + of(exerciseAudioName) + ", exerciseCues: " + of(exerciseCues) + ")";
}

}  // namespace kinlo

std::size_t std::hash<kinlo::PrescribedExercise>::operator()(const kinlo::PrescribedExercise& e) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, e.id);
    add(seed, e.name);
    add(seed, e.isBilateral);
    add(seed, e.recommendedDuration);
    add(seed, e.exerciseVideo);
    add(seed, e.exerciseImage);
    add(seed, e.exerciseAudioCue);
    add(seed, e.exerciseAudioName);
    add(seed, e.exerciseCues);
    return seed;
}
