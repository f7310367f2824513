#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "kinlo_api/api_client_error.h"
#include "kinlo_api/resources/prescriptions_resource.h"
#include "kinlo_testing/fake_http_transport.h"
#include "prescriptions_repository/prescriptions_repository.h"
#include "resource_test_support.h"

namespace kinlo::prescriptions_repository {
namespace {

using Json = nlohmann::ordered_json;
using kinlo::testing::dropResult;
using kinlo::testing::failureOf;
using kinlo::testing::runNow;

Json exercise(std::int64_t id) {
    return Json{{"id", id}, {"name", "Exercise " + std::to_string(id)}, {"is_bilateral", false},
                {"recommended_duration", 30}, {"exercise_video", "v.mp4"}, {"exercise_image", nullptr},
                {"exercise_audio_cue", "c.mp3"}, {"exercise_audio_name", "n.mp3"},
                {"exercise_cues", Json::array({{{"id", id * 10}, {"exercise_id", id}, {"label", "Go"}}})}};
}

Json segment(std::int64_t id, Json exercises) {
    return Json{{"body_segment_id", id}, {"status", "RED"}, {"label", "Segment " + std::to_string(id)},
                {"prescribed_execises", std::move(exercises)}};
}

std::string resultBody(const Json& result) { return Json{{"result", result}}.dump(); }

class PrescriptionsResourceTest : public ::testing::Test {
protected:
    FakeHttpTransport http;
    std::shared_ptr<const KinloApi> api = std::make_shared<const KinloApi>("key", "http://backend.test/base?x=1", http);
    PrescriptionsResource resource{*api};
    PrescriptionsRepository repository{api};
};

struct LabelCase {
    std::string name;
    std::function<Task<void>(const PrescriptionsResource&)> call;
    std::string request;
    std::string label;
};

class PrescriptionLabels : public PrescriptionsResourceTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(PrescriptionLabels, SendTheirRequestAndNameTheirLabelInFailures) {
    const LabelCase& c = GetParam();
    for (const int status : {500, 201, 204}) {
        http.reply(status, "\"oops\"");
        EXPECT_EQ(failureOf<ApiClientError>(c.call(resource)),
                  c.label + " returned status " + std::to_string(status) + " with the following response: \"\"oops\"\"");
    }
    const HttpRequest& sent = http.lastRequest();
    EXPECT_EQ(sent.method + " " + sent.url, c.request);
    EXPECT_EQ(sent.headers, (std::vector<HttpHeader>{{"Authorization", "Apikey key"}}));

    for (const std::string& body : {std::string(R"({"result": 7})"), std::string("{}"), std::string("not json"),
                                   std::string(R"([{"result": []}])")}) {
        http.reply(200, body);
        EXPECT_EQ(failureOf<ApiClientError>(c.call(resource)), c.label + " returned invalid response \"" + body + "\"");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, PrescriptionLabels,
    ::testing::Values(
        LabelCase{"GetPrescribedExercise", [](const auto& r) { return dropResult(r.getPrescribedExercise(207)); },
                  "GET http://backend.test/api/v1/partner_exercises/207?x=1", "GET /api/v1/partner_exercises/207"},
        LabelCase{"GetBodySegmentExercises", [](const auto& r) { return dropResult(r.getBodySegmentExercises("u 1+")); },
                  "GET http://backend.test/api/v1/body_segments/body_segment_exercises?user_id=u+1%2B&exclude_all_equipment=true",
                  "GET /body_segments/body_segment_exercises"}),
    [](const auto& info) { return info.param.name; });

TEST_F(PrescriptionsResourceTest, OnlyTheSingleExerciseTurns404IntoNone) {
    http.reply(404, "missing");
    EXPECT_EQ(runNow(resource.getPrescribedExercise(9)), std::nullopt);
    http.reply(404, "missing");
    EXPECT_EQ(failureOf<ApiClientError>(resource.getBodySegmentExercises("u1")),
              "GET /body_segments/body_segment_exercises returned status 404 with the following response: \"missing\"");
}

TEST_F(PrescriptionsResourceTest, DecodesTheResult) {
    http.reply(200, resultBody(exercise(7)));
    const std::optional<PrescribedExercise> one = runNow(resource.getPrescribedExercise(7));
    ASSERT_TRUE(one);
    // The null image is read as the empty text.
    Json expected = exercise(7);
    expected["exercise_image"] = "";
    EXPECT_EQ(one->toJson(), expected);

    http.reply(200, resultBody(Json::array({segment(1, Json::array({exercise(1)})), segment(2, Json::array())})));
    const auto segments = runNow(resource.getBodySegmentExercises("u1"));
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_TRUE(segments[1].prescribedExercises.empty());
}

TEST_F(PrescriptionsResourceTest, RepositoryDropsEmptySegmentsAndKeepsTheOrder) {
    http.reply(200, resultBody(Json::array({segment(5, Json::array()), segment(3, Json::array({exercise(2), exercise(1)})),
                                            segment(4, Json::array()), segment(1, Json::array({exercise(3)}))})));
    const auto segments = runNow(repository.getBodySegmentExercises("u1"));
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].bodySegmentId, 3);
    EXPECT_EQ(segments[0].label, "Segment 3");
    EXPECT_EQ(segments[0].status, "RED");
    ASSERT_EQ(segments[0].prescribedExercises.size(), 2u);
    EXPECT_EQ(segments[0].prescribedExercises[0].id, 2);
    EXPECT_EQ(segments[0].prescribedExercises[0].exerciseCues.at(0).label, "Go");
    EXPECT_EQ(segments[1].bodySegmentId, 1);

    http.reply(200, resultBody(Json::array({segment(5, Json::array())})));
    EXPECT_TRUE(runNow(repository.getBodySegmentExercises("u1")).empty());
}

// The ApiClientError a failure kind replaced, or "" when it replaced none.
template <class Failure, class T>
std::string nestedCause(Task<T> task) {
    try {
        runNow(std::move(task));
    } catch (const Failure& failure) {
        try {
            std::rethrow_if_nested(failure);
        } catch (const ApiClientError& cause) {
            return cause.cause();
        }
        return "";
    }
    return "no failure";
}

TEST_F(PrescriptionsResourceTest, RepositoryFailuresReplaceClientErrorsOnly) {
    http.reply(404, "gone");
    EXPECT_EQ(nestedCause<GetPrescribedExerciseFailure>(repository.getPrescribedExercise(4)), "");
    http.reply(500, "boom");
    EXPECT_EQ(nestedCause<GetPrescribedExerciseFailure>(repository.getPrescribedExercise(4)),
              "GET /api/v1/partner_exercises/4 returned status 500 with the following response: \"boom\"");
    http.reply(200, "{}");
    EXPECT_EQ(nestedCause<GetBodySegmentExercisesFailure>(repository.getBodySegmentExercises("u1")),
              "GET /body_segments/body_segment_exercises returned invalid response \"{}\"");
    http.reply(404, "");
    EXPECT_EQ(nestedCause<GetBodySegmentExercisesFailure>(repository.getBodySegmentExercises("u1")),
              "GET /body_segments/body_segment_exercises returned status 404 with the following response: \"\"");

    http.fail("connection refused");
    EXPECT_EQ(failureOf<HttpTransportError>(repository.getPrescribedExercise(4)), "connection refused");
    http.fail("connection refused");
    EXPECT_EQ(failureOf<HttpTransportError>(repository.getBodySegmentExercises("u1")), "connection refused");
}

}  // namespace
}  // namespace kinlo::prescriptions_repository
