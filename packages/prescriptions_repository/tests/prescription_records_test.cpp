#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>

#include "kinlo_api/models/prescriptions/body_segment_exercise.h"
#include "kinlo_api/models/relief/relief_response.h"

namespace kinlo {
namespace {

using Json = nlohmann::ordered_json;

Json fullExercise() {
    return Json::parse(R"({
        "id": 201, "name": "Glute Bridge", "is_bilateral": true, "recommended_duration": 30,
        "exercise_video": "v.mp4", "exercise_image": "i.jpg", "exercise_audio_cue": "c.mp3",
        "exercise_audio_name": "n.mp3",
        "exercise_cues": [{"id": 1, "exercise_id": 201, "label": "Lift"}, {"id": 2, "exercise_id": 201, "label": "Lower"}]})");
}

template <class T>
T decode(const Json& value) {
    const json::Document document = json::Document::fromJson(value);
    return T::fromJson(document.root());
}

TEST(PrescribedExerciseRecord, DecodesEveryFieldAndWritesItBackInTableOrder) {
    const PrescribedExercise e = decode<PrescribedExercise>(fullExercise());
    EXPECT_EQ(e.id, 201);
    EXPECT_EQ(e.name, "Glute Bridge");
    EXPECT_TRUE(e.isBilateral);
    EXPECT_EQ(e.recommendedDuration, 30);
    EXPECT_EQ(e.exerciseVideo, "v.mp4");
    EXPECT_EQ(e.exerciseImage, "i.jpg");
    EXPECT_EQ(e.exerciseAudioCue, "c.mp3");
    EXPECT_EQ(e.exerciseAudioName, "n.mp3");
    EXPECT_EQ(e.exerciseCues, (std::vector<ExerciseCue>{{1, 201, "Lift"}, {2, 201, "Lower"}}));
    EXPECT_EQ(e.toJson().dump(), fullExercise().dump());
    EXPECT_EQ(e.toString(),
              "PrescribedExercise(id: 201, name: \"Glute Bridge\", isBilateral: true, recommendedDuration: 30, "
              "exerciseVideo: \"v.mp4\", exerciseImage: \"i.jpg\", exerciseAudioCue: \"c.mp3\", "
              "exerciseAudioName: \"n.mp3\", exerciseCues: [ExerciseCue(id: 1, exerciseId: 201, label: \"Lift\"), "
              "ExerciseCue(id: 2, exerciseId: 201, label: \"Lower\")])");
}

TEST(PrescribedExerciseRecord, NullOrMissingOptionalsGiveZeroAndEmptyTexts) {
    for (const bool removeThem : {false, true}) {
        Json value = fullExercise();
        for (const char* key : {"recommended_duration", "exercise_video", "exercise_image", "exercise_audio_cue",
                                "exercise_audio_name"}) {
            if (removeThem) {
                value.erase(key);
            } else {
                value[key] = nullptr;
            }
        }
        const PrescribedExercise e = decode<PrescribedExercise>(value);
        EXPECT_EQ(e.recommendedDuration, 0);
        EXPECT_EQ(e.exerciseVideo + e.exerciseImage + e.exerciseAudioCue + e.exerciseAudioName, "");
        const Json written = e.toJson();
        EXPECT_EQ(written["recommended_duration"], 0);
        for (const char* key : {"exercise_video", "exercise_image", "exercise_audio_cue", "exercise_audio_name"})
            EXPECT_EQ(written[key], "") << key;
    }
}

struct BadRecord {
    std::string name;
    std::function<Json()> make;
    std::function<void(const Json&)> decode;
};

void decodesExercise(const Json& v) { decode<PrescribedExercise>(v); }
void decodesSegment(const Json& v) { decode<BodySegmentExercise>(v); }
void decodesRelief(const Json& v) { decode<ReliefResponse>(v); }

Json with(Json value, const std::string& key, Json field) {
    value[key] = std::move(field);
    return value;
}
Json without(Json value, const std::string& key) {
    value.erase(key);
    return value;
}
Json segment() {
    return Json{{"body_segment_id", 5}, {"status", "RED"}, {"label", "Hips"},
                {"prescribed_execises", Json::array({fullExercise()})}};
}

class RecordRejects : public ::testing::TestWithParam<BadRecord> {};

TEST_P(RecordRejects, FailsToDecode) { EXPECT_THROW(GetParam().decode(GetParam().make()), json::JsonError); }

INSTANTIATE_TEST_SUITE_P(
    Records, RecordRejects,
    ::testing::Values(
        BadRecord{"BilateralMissing", [] { return without(fullExercise(), "is_bilateral"); }, decodesExercise},
        BadRecord{"BilateralNull", [] { return with(fullExercise(), "is_bilateral", nullptr); }, decodesExercise},
        BadRecord{"IdAsDouble", [] { return with(fullExercise(), "id", 201.0); }, decodesExercise},
        BadRecord{"NameMissing", [] { return without(fullExercise(), "name"); }, decodesExercise},
        BadRecord{"DurationAsText", [] { return with(fullExercise(), "recommended_duration", "30"); },
                  decodesExercise},
        BadRecord{"VideoAsNumber", [] { return with(fullExercise(), "exercise_video", 3); }, decodesExercise},
        BadRecord{"CuesMissing", [] { return without(fullExercise(), "exercise_cues"); }, decodesExercise},
        BadRecord{"CueWithoutLabel",
                  [] { return with(fullExercise(), "exercise_cues", Json::array({{{"id", 1}, {"exercise_id", 2}}})); },
                  decodesExercise},
        BadRecord{"SegmentWithCorrectedSpelling",
                  [] {
                      Json s = without(segment(), "prescribed_execises");
                      s["prescribed_exercises"] = Json::array();
                      return s;
                  },
                  decodesSegment},
        BadRecord{"SegmentStatusNull", [] { return with(segment(), "status", nullptr); }, decodesSegment},
        BadRecord{"SegmentWithBadExercise",
                  [] { return with(segment(), "prescribed_execises", Json::array({without(fullExercise(), "id")})); },
                  decodesSegment},
        BadRecord{"PageTypeLowerCase",
                  [] { return Json{{"node_id", 1}, {"page", {{"type", "assessment"}, {"id", 1}}}}; }, decodesRelief},
        BadRecord{"PageTypeUnknown", [] { return Json{{"node_id", 1}, {"page", {{"type", "Video"}, {"id", 1}}}}; },
                  decodesRelief},
        BadRecord{"PageTypeMissing", [] { return Json{{"node_id", 1}, {"page", {{"id", 1}}}}; }, decodesRelief},
        BadRecord{"PageIdMissing", [] { return Json{{"node_id", 1}, {"page", {{"type", "Prescription"}}}}; },
                  decodesRelief},
        BadRecord{"PageNotObject", [] { return Json{{"node_id", 1}, {"page", "Prescription"}}; }, decodesRelief},
        BadRecord{"NodeAsText", [] { return Json{{"node_id", "1"}, {"page", nullptr}}; }, decodesRelief}),
    [](const auto& info) { return info.param.name; });

TEST(BodySegmentExerciseRecord, KeepsExerciseOrderAndAcceptsAnEmptyList) {
    Json value = segment();
    Json second = with(fullExercise(), "id", 202);
    value["prescribed_execises"].push_back(second);
    const BodySegmentExercise s = decode<BodySegmentExercise>(value);
    ASSERT_EQ(s.prescribedExercises.size(), 2u);
    EXPECT_EQ(s.prescribedExercises[1].id, 202);
    EXPECT_EQ(s.toJson().dump(), value.dump());
    EXPECT_EQ(s.toString().rfind("BodySegmentExercise(bodySegmentId: 5, status: \"RED\", label: \"Hips\", "
                                 "prescribedExercises: [PrescribedExercise(id: 201",
                                 0),
              0u);

    const BodySegmentExercise empty = decode<BodySegmentExercise>(with(segment(), "prescribed_execises", Json::array()));
    EXPECT_TRUE(empty.prescribedExercises.empty());
}

struct ReliefCase {
    std::string name;
    Json wire;
    ReliefResponse expected;
    std::string text;
    Json written;
};

class ReliefResponses : public ::testing::TestWithParam<ReliefCase> {};

TEST_P(ReliefResponses, DecodeWriteAndName) {
    const ReliefCase& c = GetParam();
    const ReliefResponse r = decode<ReliefResponse>(c.wire);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(r.toString(), c.text);
    EXPECT_EQ(r.toJson().dump(), c.written.dump());
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ReliefResponses,
    ::testing::Values(
        ReliefCase{"Finished", Json{{"node_id", nullptr}, {"page", nullptr}}, ReliefResponse{},
                   "ReliefResponse(nodeId: null, page: null)", Json{{"node_id", nullptr}, {"page", nullptr}}},
        ReliefCase{"EmptyObject", Json::object(), ReliefResponse{}, "ReliefResponse(nodeId: null, page: null)",
                   Json{{"node_id", nullptr}, {"page", nullptr}}},
        ReliefCase{"Prescription", Json{{"node_id", 7}, {"page", {{"type", "Prescription"}, {"id", 12}}}},
                   ReliefResponse{7, Page{PageType::prescription, 12}},
                   "ReliefResponse(nodeId: 7, page: Page(type: PageType.prescription, id: 12))",
                   Json{{"node_id", 7}, {"page", {{"type", "Prescription"}, {"id", 12}}}}},
        ReliefCase{"AssessmentWithExtraKeys",
                   Json{{"page", {{"id", 3}, {"type", "Assessment"}, {"title", "x"}}}, {"node_id", 2}, {"more", 1}},
                   ReliefResponse{2, Page{PageType::assessment, 3}},
                   "ReliefResponse(nodeId: 2, page: Page(type: PageType.assessment, id: 3))",
                   Json{{"node_id", 2}, {"page", {{"type", "Assessment"}, {"id", 3}}}}},
        ReliefCase{"InfographicWithoutNode", Json{{"page", {{"type", "Infographic"}, {"id", 1}}}},
                   ReliefResponse{std::nullopt, Page{PageType::infographic, 1}},
                   "ReliefResponse(nodeId: null, page: Page(type: PageType.infographic, id: 1))",
                   Json{{"node_id", nullptr}, {"page", {{"type", "Infographic"}, {"id", 1}}}}}),
    [](const auto& info) { return info.param.name; });

TEST(PageTypeText, NamesEveryValue) {
    EXPECT_EQ(toString(PageType::assessment), "PageType.assessment");
    EXPECT_EQ(toString(PageType::prescription), "PageType.prescription");
    EXPECT_EQ(toString(PageType::infographic), "PageType.infographic");
    EXPECT_EQ(pageTypeToJson(PageType::infographic), "Infographic");
}

TEST(RecordValues, EqualityAndHashFollowEveryField) {
    const PrescribedExercise base = decode<PrescribedExercise>(fullExercise());
    std::vector<std::function<void(PrescribedExercise&)>> changes = {
        [](auto& e) { e.id = 1; },
        [](auto& e) { e.name = "x"; },
        [](auto& e) { e.isBilateral = false; },
        [](auto& e) { e.recommendedDuration = 31; },
        [](auto& e) { e.exerciseVideo = ""; },
        [](auto& e) { e.exerciseImage = ""; },
        [](auto& e) { e.exerciseAudioCue = ""; },
        [](auto& e) { e.exerciseAudioName = ""; },
        [](auto& e) { e.exerciseCues[1].label = "Up"; },
    };
    std::unordered_set<std::size_t> hashes{std::hash<PrescribedExercise>{}(base)};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        PrescribedExercise changed = base;
        changes[i](changed);
        EXPECT_NE(changed, base) << "change " << i;
        hashes.insert(std::hash<PrescribedExercise>{}(changed));
    }
    EXPECT_EQ(hashes.size(), changes.size() + 1);
    EXPECT_EQ(std::hash<PrescribedExercise>{}(decode<PrescribedExercise>(fullExercise())),
              std::hash<PrescribedExercise>{}(base));

    EXPECT_NE(std::hash<ReliefResponse>{}(ReliefResponse{7, Page{PageType::prescription, 12}}),
              std::hash<ReliefResponse>{}(ReliefResponse{7, Page{PageType::assessment, 12}}));
    EXPECT_NE((ReliefResponse{7, std::nullopt}), (ReliefResponse{7, Page{PageType::assessment, 0}}));
}

}  // namespace
}  // namespace kinlo
