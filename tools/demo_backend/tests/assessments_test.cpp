#include <set>

#include "backend_fixture.h"

namespace kinlo::demo::testing {
namespace {

class AssessmentValuesTest : public BackendTest {
protected:
    // The ids the module would mark as answered for `userId`.
    std::set<std::int64_t> answered(const std::string& userId) {
        std::set<std::int64_t> ids;
        for (const auto& value : kinloResult("/api/v1/assessment_values?user_id=" + userId)) {
            ids.insert(value["assessment_id"].get<std::int64_t>());
        }
        return ids;
    }

    Json valuesOf(const std::string& userId) {
        return kinloResult("/api/v1/assessment_values?user_id=" + userId);
    }

    httplib::Result submit(const std::string& body) { return post("/api/v1/assessment_values", body); }
};

TEST_F(AssessmentValuesTest, ASubmissionMarksItsAssessmentsAsAnswered) {
    EXPECT_EQ(answered("newcomer"), std::set<std::int64_t>{});
    ASSERT_EQ(submit(R"([{"user_id":"newcomer","assessment_values":{"107":"2"}}])")->status, 200);
    EXPECT_EQ(answered("newcomer"), (std::set<std::int64_t>{107}));

    // A series arrives as several plain answers in one submission.
    ASSERT_EQ(
        submit(R"([{"user_id":"newcomer","assessment_values":{"101":"3","102":"1","103":"4"}}])")->status,
        200);
    EXPECT_EQ(answered("newcomer"), (std::set<std::int64_t>{101, 102, 103, 107}));
    EXPECT_EQ(answered("someone-else"), std::set<std::int64_t>{});
}

TEST_F(AssessmentValuesTest, StoresPlainAndTwoSidedAnswersInTheirFields) {
    ASSERT_EQ(submit(R"([{"user_id":"u1","assessment_values":{"104":{"left_value":"3","right_value":"1"}}}])")
                  ->status,
              200);
    ASSERT_EQ(submit(R"([{"user_id":"u1","assessment_values":{"105":"12"}}])")->status, 200);

    const Json values = valuesOf("u1");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0]["assessment_id"], 104);
    EXPECT_EQ(values[0]["user_id"], "u1");
    EXPECT_TRUE(values[0]["value"].is_null());
    EXPECT_EQ(values[0]["left_value"], "3");
    EXPECT_EQ(values[0]["right_value"], "1");
    EXPECT_EQ(values[1]["assessment_id"], 105);
    EXPECT_EQ(values[1]["value"], "12");
    EXPECT_TRUE(values[1]["left_value"].is_null());
    EXPECT_NE(values[0]["id"], values[1]["id"]);
    EXPECT_EQ(values[0]["kinlo_user_id"], values[1]["kinlo_user_id"]);
}

TEST_F(AssessmentValuesTest, AnsweringAgainReplacesTheStoredAnswer) {
    submit(R"([{"user_id":"u1","assessment_values":{"101":"2"}}])");
    submit(R"([{"user_id":"u1","assessment_values":{"101":"5"}}])");
    const Json values = valuesOf("u1");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0]["value"], "5");
}

TEST_F(AssessmentValuesTest, ResetGoesBackToTheSeededAnswers) {
    const Json seeded = valuesOf("demo-user");
    ASSERT_FALSE(seeded.empty());
    submit(R"([{"user_id":"demo-user","assessment_values":{"101":"2"}}])");
    submit(R"([{"user_id":"u1","assessment_values":{"101":"2"}}])");
    ASSERT_EQ(post("/__reset", "")->status, 200);
    EXPECT_EQ(valuesOf("demo-user"), seeded);
    EXPECT_EQ(valuesOf("u1"), Json::array());
}

struct BadSubmission {
    std::string name;
    std::string body;
    std::string contentType = "application/json";
};

class BadSubmissionTest : public AssessmentValuesTest, public ::testing::WithParamInterface<BadSubmission> {};

TEST_P(BadSubmissionTest, IsRefusedAndStoresNothing) {
    const auto result = post("/api/v1/assessment_values", GetParam().body, GetParam().contentType);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400) << result->body;
    const Json body = Json::parse(result->body, nullptr, false);
    EXPECT_TRUE(body.contains("result") && body["result"].is_null()) << result->body;
    EXPECT_TRUE(body.value("error_message", Json()).is_string()) << result->body;
    EXPECT_EQ(valuesOf("u1"), Json::array());
}

INSTANTIATE_TEST_SUITE_P(
    Submissions, BadSubmissionTest,
    ::testing::Values(
        BadSubmission{"NotJson", R"([{"user_id":"u1",)"},
        BadSubmission{"NotJsonContentType", R"([{"user_id":"u1","assessment_values":{"101":"2"}}])",
                      "text/plain"},
        BadSubmission{"ObjectInsteadOfArray", R"({"user_id":"u1","assessment_values":{"101":"2"}})"},
        BadSubmission{"TwoObjects", R"([{"user_id":"u1","assessment_values":{"101":"2"}},
                                        {"user_id":"u1","assessment_values":{"102":"2"}}])"},
        BadSubmission{"EmptyArray", "[]"},
        BadSubmission{"MissingUserId", R"([{"assessment_values":{"101":"2"}}])"},
        BadSubmission{"NumericUserId", R"([{"user_id":1,"assessment_values":{"101":"2"}}])"},
        BadSubmission{"NoValues", R"([{"user_id":"u1","assessment_values":{}}])"},
        BadSubmission{"UnknownAssessment", R"([{"user_id":"u1","assessment_values":{"999":"2"}}])"},
        BadSubmission{"KeyNotAnId", R"([{"user_id":"u1","assessment_values":{"squat":"2"}}])"},
        BadSubmission{"NumberAnswer", R"([{"user_id":"u1","assessment_values":{"101":2}}])"},
        BadSubmission{"LeftSideOnly", R"([{"user_id":"u1","assessment_values":{"104":{"left_value":"2"}}}])"},
        BadSubmission{"NumericSide",
                      R"([{"user_id":"u1","assessment_values":{"104":{"left_value":"2","right_value":3}}}])"},
        // One bad member must not let the good one through.
        BadSubmission{"OneGoodOneBad", R"([{"user_id":"u1","assessment_values":{"101":"2","102":null}}])"}),
    [](const auto& info) { return info.param.name; });

using AssessmentLookupTest = BackendTest;

TEST_F(AssessmentLookupTest, UnknownAssessmentsAndEndpointsAre404WithAJsonBody) {
    for (const std::string target : {"/api/v1/assessments/999", "/api/v1/assessments/abc",
                                     "/api/v1/partner_exercises/999", "/api/v1/no_such_thing"}) {
        const auto result = get(target);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 404) << target;
        const Json body = Json::parse(result->body, nullptr, false);
        EXPECT_TRUE(body.value("error_message", Json()).is_string()) << target << ": " << result->body;
    }
}

TEST_F(AssessmentLookupTest, PerUserEndpointsNeedAUserId) {
    for (const std::string target : {"/api/v1/assessment_values", "/api/v1/assessment_values?user_id=",
                                     "/api/v1/body_segments/body_segment_exercises"}) {
        EXPECT_EQ(get(target)->status, 400) << target;
    }
}

TEST_F(AssessmentLookupTest, OneAssessmentIsTheSameRecordAsInTheList) {
    const Json list = kinloResult("/api/v1/assessments");
    ASSERT_TRUE(list.is_array());
    for (const auto& assessment : list) {
        EXPECT_EQ(kinloResult("/api/v1/assessments/" + assessment["id"].dump()), assessment);
    }
}

}  // namespace
}  // namespace kinlo::demo::testing
