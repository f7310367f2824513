#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include "kinlo_components/features/prescription/tests/prescription_view_support.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace kinlo::testing {
namespace {

const std::string kNextPage = "POST /api/v1/relief/1/next_page";

Json page(std::optional<std::int64_t> node, const std::string& type, std::int64_t id) {
    return Json{{"node_id", node ? Json(*node) : Json(nullptr)}, {"page", Json{{"type", type}, {"id", id}}}};
}

class ReliefView : public PrescriptionScreens {
protected:
    void openFlow() { open(routes::relief(1), {routes::reliefFlow(1)}); }
};

TEST_F(ReliefView, TheWelcomePageStartsTheFlow) {
    _backend.onResult(kNextPage, Json{{"node_id", nullptr}, {"page", nullptr}});
    open(routes::relief(1));
    for (const char* text : {"Welcome message", "A bit of context to let them know what they're in for.", "GET STARTED"})
        EXPECT_TRUE(waitText(text)) << text;
    shot("relief-welcome");
    ASSERT_TRUE(ui().tapText("GET STARTED"));
    ASSERT_TRUE(waitTop("relief-flow"));
    EXPECT_EQ(_module.stack().top()->route.arguments.at("reliefId"), RouteValue(std::int64_t{1}));
}

struct DispatchCase {
    std::string name;
    int status;
    Json result;
    // What shows: an objectName, or a text.
    QString shownName;
    QString shownText;
};

void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

class ReliefDispatch : public ReliefView, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(ReliefDispatch, ShowsTheViewOfTheFlowsState) {
    const DispatchCase& c = GetParam();
    if (c.status == 200)
        _backend.onResult(kNextPage, c.result);
    else
        _backend.on(kNextPage, c.status, R"({"error":"down"})");
    _backend.onResult("GET /api/v1/assessments/12", assessment(12, "Hip Hinge", "Drop-down"));
    _backend.onResult(exercisePath(5), prescribed(5, "Glute Bridge", 30, "bridge"));
    openFlow();
    if (!c.shownName.isEmpty()) {
        EXPECT_TRUE(waitShown(c.shownName, 8000ms)) << c.name;
    }
    if (!c.shownText.isEmpty()) {
        EXPECT_TRUE(waitText(c.shownText)) << c.name;
    }
    EXPECT_EQ(_backend.bodiesOf(kNextPage), std::vector<std::string>{R"({"current_node":0,"assessment_values":{}})"});
    ui().waitFor([] { return false; }, 300ms);
    shot(QString::fromStdString("relief-" + c.name));
}

INSTANTIATE_TEST_SUITE_P(
    States, ReliefDispatch,
    ::testing::Values(
        DispatchCase{"assessment", 200, page(1, "Assessment", 12), "assessmentContent", "HIP HINGE"},
        DispatchCase{"prescription", 200, page(2, "Prescription", 5), "prescriptionContent", "Glute Bridge"},
        DispatchCase{"infographic", 200, page(3, "Infographic", 1), "reliefInfographic", "Infographic"},
        // A null node ends the flow even with a page.
        DispatchCase{"success", 200, page(std::nullopt, "Prescription", 5), "reliefFlowSuccessPage",
                     "Confirmation message"},
        // A node without a page cannot be shown.
        DispatchCase{"node-without-page", 200, Json{{"node_id", 4}, {"page", nullptr}}, "", "Something went wrong."},
        DispatchCase{"unknown-page-type", 200, page(4, "Quiz", 1), "", "Something went wrong."},
        DispatchCase{"failed-status", 500, Json(), "", "Something went wrong."}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST_F(ReliefView, TheSuccessPagesButtonsAreShownUpperCasedAndDoNothing) {
    _backend.onResult(kNextPage, Json{{"node_id", nullptr}, {"page", nullptr}});
    openFlow();
    ASSERT_TRUE(waitShown("reliefFlowSuccessPage"));
    EXPECT_NE(ui().findByText("Based on user responses and re-assessments, giving option to go through another circuit "
                              "or leave for now."),
              nullptr);
    const std::vector<std::string> before = routeNames();
    for (const char* label : {"TRY ANOTHER MOVE", "LEAVE FOR NOW"}) {
        ASSERT_TRUE(waitText(label)) << label;
        EXPECT_TRUE(ui().tapText(label)) << label;
    }
    ui().waitFor([] { return false; }, 500ms);
    EXPECT_EQ(routeNames(), before);
    EXPECT_EQ(_module.leaves(), 0);
    EXPECT_EQ(_backend.count(kNextPage), 1);
}

// The assessment's answer goes to the flow, not to the backend's answers; the exercise's skip moves
// it on; there is no preview and no previous exercise inside the flow.
TEST_F(ReliefView, AnswersAndExercisesMoveTheFlowOnWithEveryAnswerSoFar) {
    _backend.onResult(kNextPage, page(1, "Assessment", 12));
    _backend.onResult(kNextPage, page(2, "Prescription", 5));
    _backend.onResult(kNextPage, Json{{"node_id", nullptr}, {"page", nullptr}});
    _backend.onResult("GET /api/v1/assessments/12", assessment(12, "Hip Hinge", "Drop-down"));
    _backend.onResult(exercisePath(5), prescribed(5, "Glute Bridge", 30, "bridge"));
    openFlow();
    ASSERT_TRUE(waitShown("assessmentContent", 8000ms));
    ASSERT_TRUE(waitTop("assessment-info", 3000ms));
    ASSERT_TRUE(waitShown("kinloBottomSheetBarrier"));
    ASSERT_TRUE(ui().tap(shown("kinloBottomSheetBarrier"), QPointF(20, 20)));
    ASSERT_TRUE(waitTop("relief-flow"));
    ASSERT_TRUE(ui().waitFor([&] { return shown("kinloBottomSheetBarrier") == nullptr; }));
    ASSERT_TRUE(ui().tapText("Halfway"));
    ASSERT_TRUE(ui().waitFor([&] { return shown("assessmentAction") && shown("assessmentAction")->isEnabled(); }));
    ASSERT_TRUE(ui().tap(shown("assessmentAction")));

    ASSERT_TRUE(waitShown("prescriptionContent", 8000ms));
    ASSERT_TRUE(ui().waitFor([&] { return control("Pause") != nullptr; }, 8000ms));
    EXPECT_EQ(control("Restart")->property("secondAction").toString(), "");
    ASSERT_TRUE(tapControl("Next"));
    ASSERT_TRUE(waitShown("reliefFlowSuccessPage", 8000ms));
    EXPECT_EQ(_module.topRoute(), "relief-flow");

    EXPECT_EQ(_backend.bodiesOf(kNextPage), (std::vector<std::string>{
                                                R"({"current_node":0,"assessment_values":{}})",
                                                R"({"current_node":1,"assessment_values":{"12":"2"}})",
                                                R"({"current_node":2,"assessment_values":{"12":"2"}})",
                                            }));
    EXPECT_EQ(_backend.count("POST /api/v1/assessment_values"), 0);
}

}  // namespace
}  // namespace kinlo::testing
