#include "kinlo_components/features/assessments/tests/assessment_view_support.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace kinlo {
namespace {

using namespace testing;

// The series page opened from the catalogue, as the user does.
class AssessmentSeriesPageView : public AssessmentScreens {
protected:
    void openSeries(std::int64_t serieId) {
        open(routes::directory(), {routes::assessments()});
        ASSERT_TRUE(waitText("1/6 complete"));
        stack().push(routes::assessmentSeries(serieId));
        ASSERT_TRUE(ui().waitFor([&] { return shown("assessmentSeriesContent") != nullptr || shown("errorScreen"); }));
    }
    QString questionNumber() const {
        QQuickItem* box = shown("seriesQuestionBox");
        if (box == nullptr) return {};
        for (QQuickItem* child : box->childItems())
            if (child->property("text").isValid()) return child->property("text").toString();
        return {};
    }
    QString question() const { return testing::property(shown("seriesQuestion"), "text").toString(); }
    QQuickItem* action() const { return shown("assessmentAction"); }
    bool actionReads(const QString& text, bool enabled) const {
        return action() != nullptr && action()->property("text").toString() == text && action()->isEnabled() == enabled;
    }
    // Waits for the question, then for its control to be laid out.
    bool at(int number, const QString& label) {
        return ui().waitFor([&] { return questionNumber() == QString("QUESTION %1/3").arg(number) && question() == label; }) &&
               ui().waitForFrame();
    }
    QColor choiceColor(int index) const {
        return testing::property(shown(QString("multipleChoice_%1").arg(index)), "color").value<QColor>();
    }
};

const QColor kSelected(0xD6, 0xF6, 0xF3);

TEST_F(AssessmentSeriesPageView, AnswersEachQuestionAndSubmitsThemTogether) {
    openSeries(10);
    ASSERT_TRUE(at(1, "Knee Bend"));
    EXPECT_TRUE(actionReads("Continue", false));
    shot("series_question_1");

    ASSERT_TRUE(ui().tapText("Halfway"));
    ASSERT_TRUE(ui().waitFor([&] { return actionReads("Continue", true); }));
    shot("series_question_1_answered");
    ASSERT_TRUE(ui().tap(action()));
    ASSERT_TRUE(at(2, "Ankle Reach"));
    EXPECT_TRUE(actionReads("Continue", false));
    ASSERT_TRUE(ui().tapText("All the way"));
    ASSERT_TRUE(ui().waitFor([&] { return actionReads("Continue", true); }));

    // Back: question 2's answer is dropped, question 1 shows its stored answer.
    ASSERT_TRUE(ui().tapObject("seriesBackButton"));
    ASSERT_TRUE(at(1, "Knee Bend"));
    EXPECT_TRUE(ui().waitFor([&] { return choiceColor(1) == kSelected; }));
    EXPECT_TRUE(actionReads("Continue", true));
    ASSERT_TRUE(ui().tap(action()));
    ASSERT_TRUE(at(2, "Ankle Reach"));
    EXPECT_TRUE(actionReads("Continue", false));
    ASSERT_TRUE(ui().tapText("Not at all"));
    ASSERT_TRUE(ui().waitFor([&] { return actionReads("Continue", true); }));
    ASSERT_TRUE(ui().tap(action()));

    ASSERT_TRUE(at(3, "Hip Turn"));
    EXPECT_TRUE(actionReads("Complete", false));
    ASSERT_TRUE(ui().tapText("All the way"));
    ASSERT_TRUE(ui().waitFor([&] { return actionReads("Complete", true); }));
    shot("series_question_3_answered");
    EXPECT_TRUE(_backend.submissions.empty());
    ASSERT_TRUE(ui().tap(action()));

    ASSERT_TRUE(waitTop("assessment-series-complete"));
    ASSERT_EQ(_backend.submissions.size(), 1u);
    EXPECT_EQ(_backend.submissions[0].dump(),
              R"([{"user_id":"user-1","assessment_values":{"11":"2","12":"1","13":"3"}}])");
    EXPECT_EQ(usage().assessmentsSubmitted, 1);
    ASSERT_TRUE(waitText("LOWER BODY SCREEN"));
    EXPECT_NE(ui().findByText("Complete"), nullptr);
    EXPECT_EQ(shown("seriesCompletePicture")->width(), 55);
    EXPECT_EQ(shown("nextAssessmentButton"), nullptr);
    ui().waitFor([] { return false; }, 300ms);
    shot("series_complete_dialog");

    // Two steps back, to the catalogue, which has reloaded.
    ASSERT_TRUE(ui().tapText("See All Assessments"));
    EXPECT_EQ(routeNames(), (std::vector<std::string>{"directory", "assessments"}));
    EXPECT_TRUE(ui().waitFor([&] { return shown("assessmentsContent") != nullptr; }));
    EXPECT_EQ(_backend.count("GET /api/v1/assessments"), 2);
}

TEST_F(AssessmentSeriesPageView, ASeriesOfOneCompletesAtOnce) {
    openSeries(20);
    ASSERT_TRUE(ui().waitFor([&] { return question() == "One Leg Stand"; }));
    ASSERT_TRUE(ui().waitForFrame());
    EXPECT_EQ(questionNumber(), "QUESTION 1/1");
    EXPECT_TRUE(actionReads("Complete", false));
    ASSERT_TRUE(ui().tapText("Not at all"));
    ASSERT_TRUE(ui().waitFor([&] { return actionReads("Complete", true); }));
    ASSERT_TRUE(ui().tap(action()));
    ASSERT_TRUE(waitTop("assessment-series-complete"));
    EXPECT_EQ(_backend.submissions.at(0).dump(), R"([{"user_id":"user-1","assessment_values":{"21":"1"}}])");
}

TEST_F(AssessmentSeriesPageView, TheBackArrowOnQuestionOneClosesWithoutAsking) {
    openSeries(10);
    ASSERT_TRUE(at(1, "Knee Bend"));
    ASSERT_TRUE(ui().tapText("Halfway"));
    ASSERT_TRUE(ui().tapObject("seriesBackButton"));
    EXPECT_EQ(routeNames(), (std::vector<std::string>{"directory", "assessments"}));
}

TEST_F(AssessmentSeriesPageView, LeaveAnywayDropsTheAnswersAndStayKeepsThem) {
    openSeries(10);
    ASSERT_TRUE(at(1, "Knee Bend"));
    for (const char* answer : {"Halfway", "Halfway"}) {
        ASSERT_TRUE(ui().tapText(answer));
        ASSERT_TRUE(ui().waitFor([&] { return action() && action()->isEnabled(); }));
        ASSERT_TRUE(ui().tap(action()));
        ASSERT_TRUE(ui().waitFor([&] { return action() && !action()->isEnabled(); }));
    }
    ASSERT_TRUE(at(3, "Hip Turn"));

    ASSERT_TRUE(ui().tapObject("seriesCloseButton"));
    ASSERT_TRUE(waitTop("alert-dialog"));
    ASSERT_TRUE(waitText("Leave without finishing?"));
    EXPECT_NE(ui().findByText("If you leave now, your responses won't be saved."), nullptr);
    EXPECT_NE(ui().findByText("Stay and Finish"), nullptr);
    // The texts take the accent colour.
    EXPECT_EQ(testing::property(ui().findByText("Leave without finishing?"), "color").value<QColor>(),
              _module.theme().assessments());
    shot("series_leave_dialog");

    ASSERT_TRUE(ui().tapText("Stay and Finish"));
    ASSERT_TRUE(waitTop("assessment-series"));
    EXPECT_TRUE(at(3, "Hip Turn"));
    // The dialog's own close button decides nothing either.
    ASSERT_TRUE(ui().tapObject("seriesCloseButton"));
    ASSERT_TRUE(waitTop("alert-dialog"));
    ASSERT_TRUE(ui().waitFor([&] { return shown("kinloDialogCloseButton") != nullptr; }));
    ASSERT_TRUE(ui().tap(shown("kinloDialogCloseButton")));
    ASSERT_TRUE(waitTop("assessment-series"));

    ASSERT_TRUE(ui().tapObject("seriesCloseButton"));
    ASSERT_TRUE(waitText("Leave Anyway"));
    ASSERT_TRUE(ui().tapText("Leave Anyway"));
    EXPECT_EQ(routeNames(), (std::vector<std::string>{"directory", "assessments"}));
    EXPECT_TRUE(_backend.submissions.empty());

    // Opened again it starts afresh.
    ASSERT_TRUE(ui().waitForFrame());
    stack().push(routes::assessmentSeries(10));
    ASSERT_TRUE(at(1, "Knee Bend"));
    EXPECT_TRUE(actionReads("Continue", false));
    EXPECT_TRUE(ui().waitFor([&] { return shown("multipleChoice_1") != nullptr; }));
    EXPECT_NE(choiceColor(1), kSelected);
}

TEST_F(AssessmentSeriesPageView, ARefusedSubmissionKeepsTheAnswersForAnotherTry) {
    _backend.submitStatus = 500;
    openSeries(20);
    ASSERT_TRUE(ui().waitFor([&] { return question() == "One Leg Stand"; }));
    ASSERT_TRUE(ui().waitForFrame());
    ASSERT_TRUE(ui().tapText("Halfway"));
    ASSERT_TRUE(ui().waitFor([&] { return actionReads("Complete", true); }));
    ASSERT_TRUE(ui().tap(action()));
    ASSERT_TRUE(ui().waitFor([&] { return _backend.submissions.size() == 1 && actionReads("Complete", true); }));
    EXPECT_EQ(_module.topRoute(), "assessment-series");
    EXPECT_EQ(usage().assessmentsSubmitted, 0);
    _backend.submitStatus = 200;
    ASSERT_TRUE(ui().tap(action()));
    ASSERT_TRUE(waitTop("assessment-series-complete"));
    EXPECT_EQ(_backend.submissions.at(1), _backend.submissions.at(0));
}

TEST_F(AssessmentSeriesPageView, ASeriesTheCatalogueDoesNotHoldShowsTheErrorScreen) {
    openSeries(77);
    ASSERT_TRUE(waitText("Something went wrong."));
    shot("series_error");
    ASSERT_TRUE(ui().tapText("GO BACK"));
    EXPECT_EQ(routeNames(), (std::vector<std::string>{"directory", "assessments"}));
}

}  // namespace
}  // namespace kinlo
