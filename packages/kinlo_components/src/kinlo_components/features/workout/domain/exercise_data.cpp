#include "kinlo_components/features/workout/domain/exercise_data.h"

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
constexpr std::array<std::string_view, 11> kKeys = {"id",
                                                    "name",
                                                    "is_bilateral",
                                                    "tags",
                                                    "recommended_duration",
                                                    "exercise_video_url",
                                                    "exercise_image_url",
                                                    "exercise_equipment",
                                                    "exercise_cues",
                                                    "exercise_audio_cue_url",
                                                    "exercise_audio_name_url"};
}  // namespace

ExerciseData ExerciseData::fromJson(json::Element element) {
    const json::ObjectFields fields(json::requireObject(element, ""), kKeys);
    return ExerciseData{
        .id = fields.intOr(0, 0),
        .name = fields.stringOr(1, ""),
        .isBilateral = fields.has(2) && json::requireBool(fields.require(2), kKeys[2]),
        .tags = json::listOrEmpty(fields, 3, readText),
        .recommendedDuration = fields.intOr(4, 0),
        .exerciseVideoUrl = fields.stringOr(5, ""),
        .exerciseImageUrl = fields.stringOr(6, ""),
        .exerciseEquipment = json::listOrEmpty(fields, 7, Equipment::fromJson),
        .exerciseCues = json::listOrEmpty(fields, 8, workout::ExerciseCue::fromJson),
        .exerciseAudioCueUrl = fields.stringOr(9, ""),
        .exerciseAudioNameUrl = fields.stringOr(10, ""),
    };
}

nlohmann::ordered_json ExerciseData::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id;
    out["name"] = name;
    out["is_bilateral"] = isBilateral;
    out["tags"] = nlohmann::ordered_json(tags.view());
    out["recommended_duration"] = recommendedDuration;
    out["exercise_video_url"] = exerciseVideoUrl;
    out["exercise_image_url"] = exerciseImageUrl;
    out["exercise_equipment"] = toJsonArray(exerciseEquipment);
    out["exercise_cues"] = toJsonArray(exerciseCues);
    out["exercise_audio_cue_url"] = exerciseAudioCueUrl;
    out["exercise_audio_name_url"] = exerciseAudioNameUrl;
    return out;
}

ExerciseData ExerciseData::copyWith(const ExerciseDataChanges& changes) const {
    return ExerciseData{
        .id = changes.id.value_or(id),
        .name = changes.name.value_or(name),
        .isBilateral = changes.isBilateral.value_or(isBilateral),
        .tags = changes.tags.value_or(tags),
        .recommendedDuration = changes.recommendedDuration.value_or(recommendedDuration),
        .exerciseVideoUrl = changes.exerciseVideoUrl.value_or(exerciseVideoUrl),
        .exerciseImageUrl = changes.exerciseImageUrl.value_or(exerciseImageUrl),
        .exerciseEquipment = changes.exerciseEquipment.value_or(exerciseEquipment),
        .exerciseCues = changes.exerciseCues.value_or(exerciseCues),
        .exerciseAudioCueUrl = changes.exerciseAudioCueUrl.value_or(exerciseAudioCueUrl),
        .exerciseAudioNameUrl = changes.exerciseAudioNameUrl.value_or(exerciseAudioNameUrl),
    };
}

std::string ExerciseData::toString() const {
    using debug_text::of;
    return "ExerciseData(id: " + of(id) + ", name: " + of(name) + ", isBilateral: " + of(isBilateral) +
           ", tags: " + of(tags) + ", recommendedDuration: " + of(recommendedDuration) +
           ", exerciseVideoUrl: " + of(exerciseVideoUrl) + ", exerciseImageUrl: " + of(exerciseImageUrl) +
           ", exerciseEquipment: " + of(exerciseEquipment) + ", exerciseCues: " + of(exerciseCues) +
           ", exerciseAudioCueUrl: " + of(exerciseAudioCueUrl) +
           ", exerciseAudioNameUrl: " + of(exerciseAudioNameUrl) + ")";
}

std::vector<std::string> ExerciseData::getExerciseCues() const {
    std::vector<std::string> labels;
    labels.reserve(exerciseCues.size());
    for (const workout::ExerciseCue& cue : exerciseCues) labels.push_back(cue.label);
    return labels;
}

}  // namespace kinlo

std::size_t std::hash<kinlo::ExerciseData>::operator()(const kinlo::ExerciseData& value) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, value.id);
    add(seed, value.name);
    add(seed, value.isBilateral);
    add(seed, value.tags);
    add(seed, value.recommendedDuration);
    add(seed, value.exerciseVideoUrl);
    add(seed, value.exerciseImageUrl);
    add(seed, value.exerciseEquipment);
    add(seed, value.exerciseCues);
    add(seed, value.exerciseAudioCueUrl);
    add(seed, value.exerciseAudioNameUrl);
    return seed;
}
