#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kinlo_components/features/assessments/tests/assessment_test_support.h"

// Shared by the tests of the prescription features: wire records written with only what a test
// cares about, over the assessments' harness (a container on a scripted backend).
namespace kinlo::testing {

inline Json wireExercise(std::int64_t id) {
    return Json{{"id", id}, {"name", "Exercise " + std::to_string(id)}, {"is_bilateral", false},
                {"recommended_duration", 30}, {"exercise_video", "v" + std::to_string(id) + ".mp4"},
                {"exercise_image", nullptr}, {"exercise_audio_cue", nullptr}, {"exercise_audio_name", nullptr},
                {"exercise_cues", Json::array()}};
}

// One body segment per inner list, holding the exercises of those ids; segment ids count from 1.
inline Json wireSegments(const std::vector<std::vector<std::int64_t>>& segments) {
    Json out = Json::array();
    std::int64_t segmentId = 0;
    for (const auto& ids : segments) {
        Json exercises = Json::array();
        for (const std::int64_t id : ids) exercises.push_back(wireExercise(id));
        ++segmentId;
        out.push_back(Json{{"body_segment_id", segmentId}, {"status", "RED"},
                           {"label", "Segment " + std::to_string(segmentId)}, {"prescribed_execises", exercises}});
    }
    return out;
}

}  // namespace kinlo::testing
