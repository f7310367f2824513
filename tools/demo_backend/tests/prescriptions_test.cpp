#include <algorithm>
#include <set>

#include "backend_fixture.h"
#include "kinlo_api/models/prescriptions/body_segment_exercise.h"
#include "kinlo_api/models/relief/relief_response.h"
#include "prescriptions_repository/prescriptions_repository.h"

namespace kinlo::demo::testing {
namespace {

// The "result" of a 200 answer read by the module's own decoder.
template <class Decode>
auto decodeResult(const httplib::Result& result, Decode decode) {
    EXPECT_EQ(result->status, 200) << result->body;
    const json::Document document = json::Document::parse(result->body);
    return decode(json::requireMember(json::requireObject(document.root(), ""), "result"));
}

std::vector<BodySegmentExercise> decodeSegments(json::Element result) {
    return json::decodeArray(json::requireArray(result, "result"), "result", BodySegmentExercise::fromJson);
}

class PrescriptionsContentTest : public BackendTest {
protected:
    std::vector<BodySegmentExercise> segments() {
        const auto result = get("/api/v1/body_segments/body_segment_exercises?user_id=u1&exclude_all_equipment=true");
        return decodeResult(result, decodeSegments);
    }
};

TEST_F(PrescriptionsContentTest, TheListReachesEveryStateOfTheScreens) {
    const std::vector<BodySegmentExercise> all = segments();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](auto& s) { return s.prescribedExercises.empty(); }));
    const auto shown = prescriptions_repository::PrescriptionsRepository::withExercises(all);
    EXPECT_GE(shown.size(), 3u);

    std::vector<PrescribedExercise> exercises;
    for (const auto& segment : shown)
        exercises.insert(exercises.end(), segment.prescribedExercises.begin(), segment.prescribedExercises.end());
    auto any = [&](auto predicate) { return std::any_of(exercises.begin(), exercises.end(), predicate); };
    EXPECT_TRUE(any([](auto& e) { return e.exerciseImage.empty(); })) << "an exercise without picture";
    EXPECT_TRUE(any([](auto& e) { return e.exerciseAudioName.empty() && e.exerciseAudioCue.empty(); }))
        << "an exercise without audio";
    EXPECT_TRUE(any([](auto& e) { return e.recommendedDuration == 8; })) << "an exercise of 8 seconds";
    EXPECT_TRUE(any([](auto& e) { return !e.exerciseAudioName.empty() && e.exerciseAudioCue.empty(); }))
        << "an exercise with a name but no tip";

    for (const auto& exercise : exercises) {
        const auto one = get("/api/v1/partner_exercises/" + std::to_string(exercise.id));
        EXPECT_EQ(decodeResult(one, PrescribedExercise::fromJson), exercise);
    }
}

TEST_F(PrescriptionsContentTest, SpokenNamesAndTipsAreServedHereAndDistinct) {
    std::set<std::string> clips;
    std::size_t urls = 0;
    for (const auto& segment : segments()) {
        for (const auto& exercise : segment.prescribedExercises) {
            for (const std::string& url : {exercise.exerciseAudioName, exercise.exerciseAudioCue}) {
                if (url.empty()) continue;
                ++urls;
                ASSERT_EQ(url.rfind(_server->baseUrl() + "/media/", 0), 0u) << url;
                const auto clip = get(url.substr(_server->baseUrl().size()), {});
                ASSERT_TRUE(clip);
                EXPECT_EQ(clip->status, 200) << url;
                EXPECT_EQ(clip->get_header_value("Content-Type"), "audio/mpeg") << url;
                EXPECT_GT(clip->body.size(), 1000u) << url;
                clips.insert(clip->body);
            }
        }
    }
    EXPECT_GE(urls, 10u);
    EXPECT_EQ(clips.size(), urls) << "two exercises share a clip, or a name sounds like its tip";
}

TEST_F(PrescriptionsContentTest, ReliefPagesDecodeAndNameRecordsTheBackendServes) {
    Json node = 0;
    Json values = Json::object();
    std::set<PageType> visited;
    for (int step = 0; step < 20; ++step) {
        const auto result = post("/api/v1/relief/1/next_page",
                                 Json{{"current_node", node}, {"assessment_values", values}}.dump());
        const ReliefResponse response = decodeResult(result, ReliefResponse::fromJson);
        if (!response.nodeId) break;
        ASSERT_TRUE(response.page);
        visited.insert(response.page->type);
        const std::string path = response.page->type == PageType::assessment ? "/api/v1/assessments/"
                                                                              : "/api/v1/partner_exercises/";
        const auto shown = get(path + std::to_string(response.page->id));
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->status, 200) << response.toString();
        if (response.page->type == PageType::assessment) values[std::to_string(response.page->id)] = "1";
        node = *response.nodeId;
    }
    EXPECT_EQ(visited, (std::set<PageType>{PageType::assessment, PageType::prescription}));

    // Recorded for the end-to-end walks: the last relief request with every answer so far.
    const Json entries = getJson("/__requests");
    const auto last = std::find_if(entries.rbegin(), entries.rend(),
                                   [](const Json& e) { return e["path"] == "/api/v1/relief/1/next_page"; });
    ASSERT_NE(last, entries.rend());
    EXPECT_EQ(Json::parse(last->at("body").get<std::string>())["assessment_values"], values);
}

}  // namespace
}  // namespace kinlo::demo::testing
