#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kinlo_components/features/assessment_series/presentation/assessment_series.h"
#include "kinlo_components/features/assessments/presentation/assessments_provider.h"
#include "kinlo_components/features/assessments/tests/assessment_test_support.h"

namespace kinlo::testing {
namespace {

using State = AssessmentSeriesState;

// A catalogue with series 30 of three questions (ids 301, 302, 303), series 31 of one (311) and
// series 32 that no assessment refers to.
class AssessmentSeriesTest : public AssessmentsHarness, public ::testing::Test {
protected:
    AssessmentSeriesTest() {
        Json assessments = Json::array();
        for (int id : {301, 302, 303}) assessments.push_back(wireAssessment({{"id", id}, {"assessment_series_id", 30}}));
        assessments.push_back(wireAssessment({{"id", 311}, {"assessment_series_id", 31}, {"is_bilateral", true}}));
        auto serie = [](int id) {
            return Json{{"id", id}, {"name", "Series " + std::to_string(id)}, {"description", "d"}, {"thumbnail_url", "t"}};
        };
        const Json dimensions{{"assessment_series", Json::array()},
                              {"assessment_categories",
                               Json::array({Json{{"id", 1}, {"name", "Screens"},
                                                 {"assessment_series", Json::array({serie(30), serie(31), serie(32)})}}})}};
        replyCatalogue(assessments, Json::array(), dimensions);
        list = container.listen(assessmentsProvider, [](const AsyncValue<Catalogue>&) {});
        container.read(assessmentsProvider);
        settle();
    }

    void open(std::int64_t serieId) {
        _serieId = serieId;
        page = container.listen(assessmentSeriesProvider(serieId), [](const State&) {});
    }
    AssessmentSeries& series() { return container.read(assessmentSeriesProvider.notifier(_serieId)); }
    State state() { return container.read(assessmentSeriesProvider(_serieId)); }

    std::vector<std::string> keys() {
        std::vector<std::string> out;
        for (const auto& [key, value] : state().answers) out.push_back(key + "=" + value);
        return out;
    }

    std::int64_t _serieId = 0;
    Subscription list;
    Subscription page;
};

TEST_F(AssessmentSeriesTest, WalkForwardBackAndChangeAnswersThenSubmitInMapOrder) {
    open(30);
    EXPECT_EQ(state().totalQuestions, 3);
    EXPECT_EQ(state().currentNumberQuestion, 1);
    EXPECT_EQ(state().currentAssessment.id, 301);
    EXPECT_EQ(state().assessmentInfo.serieId, 30);
    EXPECT_FALSE(canContinue(state()));
    EXPECT_EQ(actionLabel(state()), "Continue");

    series().addAnswer("a");
    series().addAnswer(std::nullopt);
    EXPECT_EQ(keys(), std::vector<std::string>{"301=a"});
    series().setNextAssessment();
    EXPECT_EQ(state().currentAssessment.id, 302);
    EXPECT_FALSE(canContinue(state()));

    // Back from question 2 without an answer removes nothing.
    series().setPreviousAssessment();
    EXPECT_EQ(state().currentNumberQuestion, 1);
    EXPECT_EQ(state().currentAnswerQuestion, "a");
    EXPECT_EQ(keys(), std::vector<std::string>{"301=a"});

    series().setNextAssessment();
    series().addAnswer("b");
    // Back from an answered question 2 drops its answer; question 1 shows its own.
    series().setPreviousAssessment();
    EXPECT_EQ(keys(), std::vector<std::string>{"301=a"});
    EXPECT_EQ(state().currentAnswerQuestion, "a");

    // A changed answer stays in place.
    series().addAnswer("a2");
    EXPECT_EQ(keys(), std::vector<std::string>{"301=a2"});
    series().setNextAssessment();
    EXPECT_EQ(state().currentAnswerQuestion, "");
    EXPECT_FALSE(canContinue(state()));
    series().addAnswer("b2");
    series().setNextAssessment();
    EXPECT_EQ(actionLabel(state()), "Complete");
    EXPECT_FALSE(isValid(state()));
    series().addAnswer("c");
    series().setNextAssessment();  // past the last question: nothing
    EXPECT_EQ(state().currentNumberQuestion, 3);
    EXPECT_TRUE(isValid(state()));

    http.reply(200, "{}");
    replyCatalogue(Json::array(), Json::array(),
                   Json{{"assessment_series", Json::array()}, {"assessment_categories", Json::array()}});
    series().submitAnswers();
    EXPECT_EQ(state().status, FormSubmissionStatus::inProgress);
    settle();
    EXPECT_EQ(state().status, FormSubmissionStatus::success);
    EXPECT_EQ(http.requests().at(4).body,
              R"([{"user_id":"u1","assessment_values":{"301":"a2","302":"b2","303":"c"}}])");
    EXPECT_EQ(usage().assessmentsSubmitted, 1);
    // The catalogue reloaded after the submission; the series keeps its own copy.
    EXPECT_EQ(http.requests().size(), 9u);
    EXPECT_EQ(state().totalQuestions, 3);
}

TEST_F(AssessmentSeriesTest, AnAnswerGivenAgainAfterSteppingBackMovesToTheEnd) {
    open(30);
    series().addAnswer("a");
    series().setNextAssessment();
    series().addAnswer("b");
    series().setNextAssessment();
    series().addAnswer("c");
    series().setPreviousAssessment();  // drops 303
    series().setPreviousAssessment();  // drops 302
    EXPECT_EQ(keys(), std::vector<std::string>{"301=a"});
    series().addAnswer("a");
    series().setNextAssessment();
    series().addAnswer("b");
    EXPECT_EQ(keys(), (std::vector<std::string>{"301=a", "302=b"}));
    EXPECT_EQ(seriesValues(state().answers).dump(), R"({"301":"a","302":"b"})");
}

TEST_F(AssessmentSeriesTest, ASeriesOfOneCompletesAtOnceWithOneValue) {
    open(31);
    EXPECT_EQ(actionLabel(state()), "Complete");
    series().addAnswer("4");
    EXPECT_TRUE(isValid(state()));
    http.reply(200, "{}");
    replyCatalogue(Json::array(), Json::array(),
                   Json{{"assessment_series", Json::array()}, {"assessment_categories", Json::array()}});
    series().submitAnswers();
    settle();
    // Two-sided questions inside a series take one plain value.
    EXPECT_EQ(http.requests().at(4).body, R"([{"user_id":"u1","assessment_values":{"311":"4"}}])");
}

TEST_F(AssessmentSeriesTest, ARefusedSubmissionKeepsEverythingAndReloadsNothing) {
    open(31);
    series().addAnswer("4");
    http.reply(500, "no");
    series().submitAnswers();
    settle();
    EXPECT_EQ(state().status, FormSubmissionStatus::failure);
    EXPECT_EQ(keys(), std::vector<std::string>{"311=4"});
    EXPECT_EQ(usage().assessmentsSubmitted, 0);
    EXPECT_EQ(http.requests().size(), 5u);
}

TEST_F(AssessmentSeriesTest, ASubmissionAcceptedAfterThePageLeftIsCountedAndReloadsTheCatalogue) {
    open(31);
    series().addAnswer("4");
    http.reply(200, "{}");
    replyCatalogue(Json::array(), Json::array(),
                   Json{{"assessment_series", Json::array()}, {"assessment_categories", Json::array()}});
    series().submitAnswers();
    page.reset();
    scheduler.runPending();
    ASSERT_FALSE(container.exists(assessmentSeriesProvider(31)));
    settle();
    EXPECT_EQ(usage().assessmentsSubmitted, 1);
    const std::vector<std::string> lines = requestLines();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[4], "POST /api/v1/assessment_values");
    EXPECT_EQ(lines[5], "GET /api/v1/assessments");
}

TEST_F(AssessmentSeriesTest, ASeriesWithoutAssessmentsOrNotInTheCatalogueIsUnavailable) {
    for (std::int64_t serieId : {32, 99}) {
        open(serieId);
        EXPECT_THROW(state(), AssessmentSeriesUnavailable) << serieId;
        // Its operations do nothing.
        series().addAnswer("1");
        series().setNextAssessment();
        series().submitAnswers();
    }
    EXPECT_EQ(http.requests().size(), 4u);
}

TEST_F(AssessmentSeriesTest, BuildReadsTheCatalogueOnceWithoutStartingOne) {
    list.reset();
    scheduler.runPending();
    ASSERT_FALSE(container.exists(assessmentsProvider));
    open(30);
    EXPECT_THROW(state(), AssessmentSeriesUnavailable);
    EXPECT_FALSE(container.exists(assessmentsProvider));
    EXPECT_EQ(http.requests().size(), 4u);
}

TEST_F(AssessmentSeriesTest, LeavingThePageDiscardsTheAnswers) {
    open(30);
    series().addAnswer("a");
    page.reset();
    scheduler.runPending();
    open(30);
    EXPECT_TRUE(state().answers.empty());
}

}  // namespace
}  // namespace kinlo::testing
