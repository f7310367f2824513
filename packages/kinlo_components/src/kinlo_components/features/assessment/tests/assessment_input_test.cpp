#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assessments_repository/assessments_failures.h"
#include "kinlo_components/features/assessment/presentation/assessment_input.h"
#include "kinlo_components/features/assessment/presentation/assessment_providers.h"
#include "kinlo_components/features/assessments/presentation/assessments_provider.h"
#include "kinlo_components/features/assessments/tests/assessment_test_support.h"

namespace kinlo::testing {
namespace {

Assessment assessmentOf(const Json& fields) {
    const auto document = json::Document::fromJson(wireAssessment(fields));
    return Assessment::fromJson(document.root());
}

class AssessmentInputTest : public AssessmentsHarness, public ::testing::Test {
protected:
    // The page watches the unit of its assessment, as AssessmentContent does.
    void open(const Assessment& assessment) {
        _assessment = assessment;
        page = container.listen(assessmentInputProvider(assessment), [this](const AssessmentInputState& s) {
            statuses.push_back(s.status);
        });
    }
    AssessmentInput& input() { return container.read(assessmentInputProvider.notifier(_assessment)); }
    AssessmentInputState state() { return container.read(assessmentInputProvider(_assessment)); }

    Assessment _assessment;
    Subscription page;
    std::vector<FormSubmissionStatus> statuses;
};

TEST_F(AssessmentInputTest, OneSidedAnswerIsReplacedAndSubmittedAsAString) {
    open(assessmentOf({{"id", 12}}));
    EXPECT_EQ(state(), (AssessmentInputState{_assessment, {}, "", FormSubmissionStatus::initial}));
    EXPECT_FALSE(isValid(state()));
    input().addAnswer(std::nullopt);
    EXPECT_EQ(state().answers, std::vector<std::string>{});
    input().addAnswer("1");
    input().addAnswer("2");
    EXPECT_EQ(state().answers, std::vector<std::string>{"2"});
    EXPECT_TRUE(isValid(state()));
    EXPECT_EQ(mapValues(state()).dump(), R"({"12":"2"})");

    http.reply(200, "{}");
    input().confirmAnswer();
    EXPECT_EQ(state().status, FormSubmissionStatus::inProgress);
    settle();
    EXPECT_EQ(state().status, FormSubmissionStatus::success);
    EXPECT_EQ(http.lastRequest().method, "POST");
    EXPECT_EQ(http.lastRequest().body, R"([{"user_id":"u1","assessment_values":{"12":"2"}}])");
    EXPECT_EQ(usage().assessmentsSubmitted, 1);
}

TEST_F(AssessmentInputTest, TwoSidedWalkSubmitsLeftThenRight) {
    open(assessmentOf({{"id", 7}, {"is_bilateral", true}}));
    input().addAnswer("9");
    input().addAnswer("10");  // still the left side
    EXPECT_EQ(state().answers, std::vector<std::string>{"10"});
    EXPECT_EQ(mapValues(state()).dump(), R"({"7":"10"})");

    input().confirmAnswer();  // "Confirm Side"
    EXPECT_EQ(state().answers, (std::vector<std::string>{"10", ""}));
    EXPECT_EQ(state().answer, "");
    EXPECT_FALSE(isValid(state()));
    EXPECT_TRUE(http.requests().empty());

    input().addAnswer("11");
    input().addAnswer("12");  // every value now goes to the right side
    EXPECT_EQ(state().answers, (std::vector<std::string>{"10", "12"}));
    EXPECT_TRUE(isValid(state()));

    http.reply(200, "{}");
    input().confirmAnswer();
    settle();
    EXPECT_EQ(http.lastRequest().body,
              R"([{"user_id":"u1","assessment_values":{"7":{"left_value":"10","right_value":"12"}}}])");
    EXPECT_EQ(statuses, (std::vector<FormSubmissionStatus>{FormSubmissionStatus::initial, FormSubmissionStatus::initial,
                                                           FormSubmissionStatus::initial, FormSubmissionStatus::initial,
                                                           FormSubmissionStatus::initial, FormSubmissionStatus::inProgress,
                                                           FormSubmissionStatus::success}));
}

TEST_F(AssessmentInputTest, ACustomActionGetsTheLeftValueAtTheFirstPress) {
    open(assessmentOf({{"id", 7}, {"is_bilateral", true}}));
    std::vector<std::string> handed;
    const AssessmentCustomAction action = [&](const Json& values) { handed.push_back(values.dump()); };
    input().addAnswer("3");
    input().confirmPressed(action);
    EXPECT_EQ(handed, std::vector<std::string>{R"({"7":"3"})"});
    EXPECT_EQ(state().answers, std::vector<std::string>{"3"});
    EXPECT_EQ(state().status, FormSubmissionStatus::initial);
    EXPECT_TRUE(http.requests().empty());

    // Without one the press confirms the side.
    input().confirmPressed(nullptr);
    EXPECT_EQ(state().answers, (std::vector<std::string>{"3", ""}));
}

TEST_F(AssessmentInputTest, MapValuesWithoutAnswersIsEmpty) {
    open(assessmentOf({{"id", 7}}));
    EXPECT_EQ(mapValues(state()), Json::object());
    AssessmentInputState three = state();
    three.answers = {"1", "2", "3"};
    EXPECT_EQ(mapValues(three), Json::object());
}

TEST_F(AssessmentInputTest, ARefusedSubmissionKeepsTheAnswersAndCountsNothing) {
    // The catalogue is held by the list below, so a success would reload it.
    replyCatalogue(Json::array(), Json::array(),
                   Json{{"assessment_series", Json::array()}, {"assessment_categories", Json::array()}});
    Subscription list = container.listen(assessmentsProvider, [](const AsyncValue<Catalogue>&) {});
    container.read(assessmentsProvider);
    settle();

    open(assessmentOf({{"id", 12}}));
    input().addAnswer("2");
    http.reply(500, "no");
    input().confirmAnswer();
    settle();
    EXPECT_EQ(state().status, FormSubmissionStatus::failure);
    EXPECT_EQ(state().answers, std::vector<std::string>{"2"});
    EXPECT_EQ(usage().assessmentsSubmitted, 0);
    EXPECT_EQ(http.requests().size(), 5u);  // four for the catalogue, one refused submission

    // Pressing again submits again; this time the list reloads.
    http.reply(200, "{}");
    replyCatalogue(Json::array(), Json::array(),
                   Json{{"assessment_series", Json::array()}, {"assessment_categories", Json::array()}});
    input().confirmAnswer();
    EXPECT_EQ(state().status, FormSubmissionStatus::inProgress);
    settle();
    EXPECT_EQ(state().status, FormSubmissionStatus::success);
    EXPECT_EQ(usage().assessmentsSubmitted, 1);
    EXPECT_EQ(http.requests().size(), 10u);
    EXPECT_EQ(http.requests()[6].url, kBase + "/api/v1/assessments");
}

TEST_F(AssessmentInputTest, ATransportFailureIsAFailedSubmission) {
    open(assessmentOf({{"id", 12}}));
    input().addAnswer("2");
    http.fail("offline");
    input().confirmAnswer();
    settle();
    EXPECT_EQ(state().status, FormSubmissionStatus::failure);
}

// The page may be left while the answer is on its way. What the backend stored is counted and the
// catalogue below reloads with its new marks; a refusal counts nothing and reloads nothing.
struct LeftBeforeTheAnswerCase {
    const char* name;
    int status;
    int submitted;
    std::vector<std::string> requestsAfterTheSubmission;
};

std::ostream& operator<<(std::ostream& out, const LeftBeforeTheAnswerCase& c) { return out << c.name; }

class AssessmentInputLeftBeforeTheAnswerTest : public AssessmentInputTest,
                                               public ::testing::WithParamInterface<LeftBeforeTheAnswerCase> {};

TEST_P(AssessmentInputLeftBeforeTheAnswerTest, WhatTheBackendStoredIsCounted) {
    const LeftBeforeTheAnswerCase& c = GetParam();
    const Json noDimensions{{"assessment_series", Json::array()}, {"assessment_categories", Json::array()}};
    replyCatalogue(Json::array(), Json::array(), noDimensions);
    Subscription list = container.listen(assessmentsProvider, [](const AsyncValue<Catalogue>&) {});
    container.read(assessmentsProvider);
    settle();

    open(assessmentOf({{"id", 12}}));
    input().addAnswer("2");
    http.reply(c.status, "{}");
    replyCatalogue(Json::array(), Json::array(), noDimensions);
    input().confirmAnswer();
    page.reset();
    scheduler.runPending();  // the unit is discarded at the end of the turn
    ASSERT_FALSE(container.exists(assessmentInputProvider(_assessment)));
    settle();

    EXPECT_EQ(usage().assessmentsSubmitted, c.submitted);
    const std::vector<std::string> lines = requestLines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[4], "POST /api/v1/assessment_values");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end()), c.requestsAfterTheSubmission);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AssessmentInputLeftBeforeTheAnswerTest,
    ::testing::Values(LeftBeforeTheAnswerCase{"Accepted", 200, 1,
                                              {"GET /api/v1/assessments", "GET /api/v1/assessment_values?user_id=u1",
                                               "GET /api/v1/assessments_dimensions",
                                               "GET /api/v1/assessment_values?user_id=u1"}},
                      LeftBeforeTheAnswerCase{"Refused", 500, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The module may close while a submission is on its way: the answer then finds nothing to update.
TEST(AssessmentInputModuleClosedTest, AnAnswerAfterTheContainerIsGoneTouchesNothing) {
    ManualScheduler scheduler;
    FakeHttpTransport http{scheduler, kLatency};
    auto container = std::make_unique<Container>(scheduler);
    container->overrideWithValue(platformServicesProvider, PlatformServices{&http, nullptr, nullptr});
    container->read(moduleKeysManagerProvider.notifier())
        .updateModuleKeys({.apiBaseUrl = kBase, .apiKey = "k", .userId = "u1"});
    const Assessment assessment = assessmentOf({{"id", 12}});
    {
        Subscription page = container->listen(assessmentInputProvider(assessment), [](const AssessmentInputState&) {});
        AssessmentInput& input = container->read(assessmentInputProvider.notifier(assessment));
        input.addAnswer("2");
        http.reply(200, "{}");
        input.confirmAnswer();
    }
    container.reset();
    for (int i = 0; i < 4; ++i) scheduler.advance(kLatency);
    EXPECT_EQ(http.requests().size(), 1u);
}

TEST_F(AssessmentInputTest, UnitsAreKeyedByTheWholeRecord) {
    const Assessment plain = assessmentOf({{"id", 12}});
    const Assessment marked = plain.copyWith({.hasUserData = true});
    Subscription a = container.listen(assessmentInputProvider(plain), [](const AssessmentInputState&) {});
    Subscription b = container.listen(assessmentInputProvider(marked), [](const AssessmentInputState&) {});
    container.read(assessmentInputProvider.notifier(plain)).addAnswer("4");
    EXPECT_EQ(container.read(assessmentInputProvider(plain)).answer, "4");
    EXPECT_EQ(container.read(assessmentInputProvider(marked)).answer, "");
    EXPECT_EQ(container.read(assessmentInputProvider(assessmentOf({{"id", 12}}))).answer, "4");
}

TEST_F(AssessmentInputTest, OneAssessmentByIdAndA404) {
    http.reply(200, resultBody(wireAssessment({{"id", 12}})));
    http.reply(404, R"({"error":"not found"})");
    Subscription found = container.listen(getAssessmentProvider(12), [](const AsyncValue<Assessment>&) {});
    Subscription missing = container.listen(getAssessmentProvider(13), [](const AsyncValue<Assessment>&) {});
    container.read(getAssessmentProvider(12));
    container.read(getAssessmentProvider(13));
    settle();
    EXPECT_EQ(container.read(getAssessmentProvider(12)).value().id, 12);
    const auto error = container.read(getAssessmentProvider(13));
    ASSERT_TRUE(error.hasError());
    EXPECT_THROW(std::rethrow_exception(error.errorPtr()), assessments_repository::GetAssessmentFailure);
    // Loaded once per key while held.
    container.read(getAssessmentProvider(12));
    EXPECT_EQ(http.requests().size(), 2u);
}

}  // namespace
}  // namespace kinlo::testing
