#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "assessments_repository/assessments_repository.h"
#include "kinlo_api/api_client_error.h"
#include "kinlo_api/resources/assessments_resource.h"
#include "kinlo_testing/fake_http_transport.h"

namespace kinlo::assessments_repository {
namespace {

using Json = nlohmann::ordered_json;

template <class T>
T runNow(Task<T> task) {
    std::optional<Outcome<T>> outcome;
    startDetached(std::move(task), [&](Outcome<T> result) { outcome = std::move(result); });
    if (!outcome) throw std::logic_error("the task is still waiting");
    if (!outcome->ok()) std::rethrow_exception(outcome->error());
    if constexpr (!std::is_void_v<T>) return std::get<0>(std::move(outcome->value));
}

const char* kAssessment =
    R"({"id": 12, "partner_id": 1, "label": "Squat", "assessment_type": "Video-Slider", "cues": [],
        "description": "d", "available_assessment_values": [], "is_bilateral": false})";

class AssessmentsResourceTest : public ::testing::Test {
protected:
    FakeHttpTransport http;
    std::shared_ptr<const KinloApi> api = std::make_shared<const KinloApi>("key", "http://backend.test/base", http);
    AssessmentsResource resource{*api};
    AssessmentsRepository repository{api};
};

struct LabelCase {
    std::string name;
    std::function<Task<void>(const AssessmentsResource&)> call;
    std::string request;
    std::string label;
};

class ResourceLabels : public AssessmentsResourceTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(ResourceLabels, SendTheirRequestAndNameTheirLabelInFailures) {
    const LabelCase& c = GetParam();
    http.reply(503, "down");
    try {
        runNow(c.call(resource));
        FAIL() << "no failure";
    } catch (const ApiClientError& error) {
        EXPECT_EQ(error.cause(), c.label + " returned status 503 with the following response: \"down\"");
    }
    const HttpRequest& sent = http.lastRequest();
    EXPECT_EQ(sent.method + " " + sent.url, c.request);
    EXPECT_EQ(sent.headers.at(0), (HttpHeader{"Authorization", "Apikey key"}));

    http.reply(200, R"({"result": 7})");
    try {
        runNow(c.call(resource));
        if (c.label.rfind("POST", 0) != 0) ADD_FAILURE() << "a result of the wrong type decoded";
    } catch (const ApiClientError& error) {
        EXPECT_EQ(error.cause(), c.label + " returned invalid response \"{\"result\": 7}\"");
    }
}

template <class T>
Task<void> dropResult(Task<T> task) {
    co_await std::move(task);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ResourceLabels,
    ::testing::Values(
        LabelCase{"GetAssessments", [](const auto& r) { return dropResult(r.getAssessments()); },
                  "GET http://backend.test/api/v1/assessments", "GET /assessments"},
        LabelCase{"GetAssessment", [](const auto& r) { return dropResult(r.getAssessment(12)); },
                  "GET http://backend.test/api/v1/assessments/12", "GET /assessments/12"},
        LabelCase{"GetDimensions", [](const auto& r) { return dropResult(r.getAssessmenstDimensions()); },
                  "GET http://backend.test/api/v1/assessments_dimensions", "GET /api/v1/assessments_dimensions"},
        LabelCase{"GetValues", [](const auto& r) { return dropResult(r.getUserAssessmentsValues("a b+c")); },
                  "GET http://backend.test/api/v1/assessment_values?user_id=a+b%2Bc", "GET /api/v1/assessment_values"},
        LabelCase{"Submit",
                  [](const auto& r) { return r.submitAssessmentValue(Json{{"1", "2"}}, "u1"); },
                  "POST http://backend.test/api/v1/assessment_values", "POST /api/v1/assessment_values"}),
    [](const auto& info) { return info.param.name; });

TEST_F(AssessmentsResourceTest, OneAssessmentIsNoneOn404AndDecodedOn200) {
    http.reply(404, "missing");
    EXPECT_EQ(runNow(resource.getAssessment(12)), std::nullopt);
    http.reply(200, std::string(R"({"result": )") + kAssessment + "}");
    EXPECT_EQ(runNow(resource.getAssessment(12))->assessmentType, AssessmentType::videoSlider);
}

TEST_F(AssessmentsResourceTest, SubmissionBodyIsTheOneObjectArray) {
    Json values = Json::object();
    values["7"] = "2";
    values["3"] = Json{{"left_value", "10"}, {"right_value", "12"}};
    http.reply(200, "not read");
    runNow(resource.submitAssessmentValue(values, "u1"));
    EXPECT_EQ(http.lastRequest().body,
              R"([{"user_id":"u1","assessment_values":{"7":"2","3":{"left_value":"10","right_value":"12"}}}])");
    EXPECT_THROW(AssessmentsResource::submissionBody(Json::array(), "u1"), std::invalid_argument);
}

// Which failure a repository operation ends with, and whether the replaced cause is kept.
template <class Failure, class T>
void expectFailure(Task<T> task, const std::string& nestedCause) {
    try {
        runNow(std::move(task));
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        if (nestedCause.empty()) return;
        try {
            std::rethrow_if_nested(failure);
            ADD_FAILURE() << "no nested cause";
        } catch (const ApiClientError& cause) {
            EXPECT_EQ(cause.cause(), nestedCause);
        }
    }
}

TEST_F(AssessmentsResourceTest, RepositoryReplacesApiErrorsByItsFailureKinds) {
    http.reply(500, "x");
    expectFailure<GetAssessmentsFailure>(repository.getAssessments("u1"),
                                         "GET /assessments returned status 500 with the following response: \"x\"");
    http.reply(200, R"({"result": []})");
    http.reply(401, "no");
    expectFailure<GetAssessmentsFailure>(repository.getAssessments("u1"), "");

    http.reply(404, "");
    expectFailure<GetAssessmentFailure>(repository.getAssessment(5), "");
    http.reply(500, "");
    expectFailure<GetAssessmentFailure>(repository.getAssessment(5), "");

    http.reply(400, "bad");
    expectFailure<SubmitAssessmentValue>(repository.submitAssessmentValue("u1", Json{{"1", "2"}}), "");

    // Inside the catalogue, the assessments failure passes through as it is.
    http.reply(500, "");
    expectFailure<GetAssessmentsFailure>(repository.getAssessmentCategories("u1"), "");
    http.reply(200, R"({"result": []})");
    http.reply(200, R"({"result": []})");
    http.reply(200, R"({"result": {"assessment_series": [], "assessment_categories": []}})");
    http.reply(502, "");
    expectFailure<GetAssessmentCategoriesFailure>(repository.getAssessmentCategories("u1"), "");
    EXPECT_EQ(http.scriptedReplies(), 0u);
}

TEST_F(AssessmentsResourceTest, TransportErrorsPassThroughTheRepository) {
    http.fail("connection refused");
    EXPECT_THROW(runNow(repository.getAssessment(1)), HttpTransportError);
    http.fail("connection refused");
    EXPECT_THROW(runNow(repository.submitAssessmentValue("u1", Json{{"1", "2"}})), HttpTransportError);
    http.reply(200, R"({"result": []})");
    http.reply(200, R"({"result": []})");
    http.fail("reset");
    EXPECT_THROW(runNow(repository.getAssessmentCategories("u1")), HttpTransportError);
}

TEST_F(AssessmentsResourceTest, MarkingUsesEveryStoredValue) {
    http.reply(200, std::string(R"({"result": [)") + kAssessment + "]}");
    http.reply(200, R"({"result": [{"id": 1, "user_id": "u1", "kinlo_user_id": 2, "partner_id": 1,
                                    "assessment_id": 12, "value": null}]})");
    const auto marked = runNow(repository.getAssessments("u1"));
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_TRUE(marked[0].hasUserData);
    http.reply(200, std::string(R"({"result": )") + kAssessment + "}");
    EXPECT_FALSE(runNow(repository.getAssessment(12)).hasUserData);
}

}  // namespace
}  // namespace kinlo::assessments_repository
