#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "kinlo_api/api_client_error.h"
#include "kinlo_components/features/assessments/tests/assessment_test_support.h"
#include "kinlo_components/features/relief/presentation/relief_flow_controller.h"

namespace kinlo::testing {
namespace {

using FlowState = AsyncValue<ReliefResponse>;

std::string pageBody(std::optional<std::int64_t> node, const std::string& type, std::int64_t id) {
    Json result = Json{{"node_id", node ? Json(*node) : Json(nullptr)}, {"page", {{"type", type}, {"id", id}}}};
    return resultBody(result);
}

class ReliefFlowTest : public AssessmentsHarness, public ::testing::Test {
protected:
    static constexpr std::int64_t kRelief = 5;

    ReliefFlowController& flow() { return container.read(reliefFlowControllerProvider.notifier(kRelief)); }
    FlowState state() { return container.read(reliefFlowControllerProvider(kRelief)); }
    ReliefFlowDisplay shown() { return reliefFlowDisplay(state()); }

    // Opens the flow page and lets the first page arrive.
    void start(const std::string& firstPage) {
        http.reply(200, firstPage);
        page = container.listen(reliefFlowControllerProvider(kRelief), [](const FlowState&) {});
        EXPECT_EQ(shown().view, ReliefFlowView::loading);
        settle();
    }

    std::vector<std::string> bodies() const {
        std::vector<std::string> out;
        for (const auto& request : http.requests()) {
            EXPECT_EQ(request.method + " " + request.url, "POST " + kBase + "/api/v1/relief/5/next_page");
            out.push_back(request.body);
        }
        return out;
    }

    Subscription page;
};

TEST_F(ReliefFlowTest, FirstRequestIsNodeZeroWithNoAnswers) {
    start(pageBody(1, "Assessment", 12));
    EXPECT_EQ(bodies(), (std::vector<std::string>{R"({"current_node":0,"assessment_values":{}})"}));
    EXPECT_EQ(shown(), (ReliefFlowDisplay{ReliefFlowView::assessment, 12}));
    EXPECT_EQ(state().value(), (ReliefResponse{1, Page{PageType::assessment, 12}}));
}

TEST_F(ReliefFlowTest, EveryRequestCarriesAllAnswersSoFarFromTheCurrentNode) {
    start(pageBody(1, "Assessment", 12));
    http.reply(200, pageBody(2, "Assessment", 15));
    flow().fetchNextPage(Json{{"12", "3"}});
    // Loading while fetching, the current page kept as the previous value.
    EXPECT_EQ(shown().view, ReliefFlowView::loading);
    EXPECT_EQ(state().value().nodeId, 1);
    settle();

    http.reply(200, pageBody(3, "Prescription", 205));
    flow().fetchNextPage(Json{{"15", "4"}});
    settle();
    EXPECT_EQ(shown(), (ReliefFlowDisplay{ReliefFlowView::prescription, 205}));

    http.reply(200, pageBody(4, "Assessment", 12));
    flow().fetchNextPage();
    settle();
    // The same assessment again replaces its answer in place; a number is sent as text.
    http.reply(200, resultBody(Json{{"node_id", nullptr}, {"page", {{"type", "Assessment"}, {"id", 1}}}}));
    flow().fetchNextPage(Json{{"12", 1}});
    settle();
    EXPECT_EQ(shown().view, ReliefFlowView::success);

    EXPECT_EQ(bodies(), (std::vector<std::string>{
                            R"({"current_node":0,"assessment_values":{}})",
                            R"({"current_node":1,"assessment_values":{"12":"3"}})",
                            R"({"current_node":2,"assessment_values":{"12":"3","15":"4"}})",
                            R"({"current_node":3,"assessment_values":{"12":"3","15":"4"}})",
                            R"({"current_node":4,"assessment_values":{"12":"1","15":"4"}})"}));
    EXPECT_EQ(flow().newValues(), (ReliefValues{{"12", "1"}, {"15", "4"}}));
}

TEST_F(ReliefFlowTest, AFinishedFlowFailsBeforeSending) {
    start(resultBody(Json{{"node_id", nullptr}, {"page", nullptr}}));
    EXPECT_EQ(shown().view, ReliefFlowView::success);
    flow().fetchNextPage(Json{{"9", "1"}});
    EXPECT_EQ(http.requests().size(), 1u);
    const FlowState failed = state();
    ASSERT_TRUE(failed.hasError());
    EXPECT_THROW(std::rethrow_exception(failed.errorPtr()), ReliefNodeMissing);
    EXPECT_EQ(failed.value(), ReliefResponse{});
    EXPECT_EQ(shown().view, ReliefFlowView::error);
}

TEST_F(ReliefFlowTest, ABackendFailureIsTheErrorViewKeepingThePage) {
    start(pageBody(1, "Prescription", 201));
    const std::string label = "POST /api/v1/relief/:reliefId/next_page";
    const std::string unknownType = pageBody(2, "Quiz", 3);
    for (const auto& [status, body, cause] :
         {std::tuple<int, std::string, std::string>{500, "down", label + " returned status 500 with the following "
                                                                          "response: \"down\""},
          std::tuple<int, std::string, std::string>{200, unknownType,
                                                    label + " returned invalid response \"" + unknownType + "\""}}) {
        http.reply(status, body);
        flow().fetchNextPage();
        settle();
        const FlowState failed = state();
        ASSERT_TRUE(failed.hasError()) << body;
        EXPECT_EQ(failed.value().nodeId, 1);
        EXPECT_EQ(shown().view, ReliefFlowView::error);
        try {
            std::rethrow_exception(failed.errorPtr());
        } catch (const ApiClientError& error) {
            EXPECT_EQ(error.cause(), cause);
        }
    }
    // The error keeps the page, so the flow can still go on from its node.
    http.reply(200, pageBody(2, "Infographic", 1));
    flow().fetchNextPage();
    settle();
    EXPECT_EQ(shown().view, ReliefFlowView::infographic);
    EXPECT_EQ(bodies().back(), R"({"current_node":1,"assessment_values":{}})");
}

TEST_F(ReliefFlowTest, ANewClientRestartsAtNodeZeroKeepingTheAnswers) {
    start(pageBody(1, "Assessment", 12));
    // An answer still in flight when the client is replaced is dropped.
    http.reply(200, pageBody(2, "Assessment", 15));
    flow().fetchNextPage(Json{{"12", "3"}});
    ReliefFlowController* before = &flow();
    http.reply(200, pageBody(7, "Prescription", 201));
    configure("u1", "key-2");
    settle();
    EXPECT_EQ(&flow(), before);
    EXPECT_EQ(shown(), (ReliefFlowDisplay{ReliefFlowView::prescription, 201}));
    ASSERT_EQ(http.requests().size(), 3u);
    EXPECT_EQ(http.requests()[2].body, R"({"current_node":0,"assessment_values":{"12":"3"}})");
    EXPECT_EQ(http.requests()[2].headers.at(0).value, "Apikey key-2");
}

TEST_F(ReliefFlowTest, TheFlowOutlivesItsPage) {
    start(pageBody(1, "Assessment", 12));
    http.reply(200, pageBody(2, "Prescription", 201));
    flow().fetchNextPage(Json{{"12", "2"}});
    settle();
    page.reset();
    settle();
    EXPECT_TRUE(container.exists(reliefFlowControllerProvider(kRelief)));
    Subscription again = container.listen(reliefFlowControllerProvider(kRelief), [](const FlowState&) {});
    EXPECT_EQ(shown(), (ReliefFlowDisplay{ReliefFlowView::prescription, 201}));
    EXPECT_EQ(http.requests().size(), 2u);
    EXPECT_EQ(flow().newValues(), (ReliefValues{{"12", "2"}}));
}

TEST_F(ReliefFlowTest, ValuesThatAreNotAnObjectChangeNothing) {
    start(pageBody(1, "Assessment", 12));
    EXPECT_THROW(flow().fetchNextPage(Json::array({"12", "3"})), std::invalid_argument);
    EXPECT_EQ(shown(), (ReliefFlowDisplay{ReliefFlowView::assessment, 12}));
    EXPECT_TRUE(flow().newValues().empty());
    EXPECT_EQ(http.requests().size(), 1u);
}

struct DisplayCase {
    std::string name;
    FlowState state;
    ReliefFlowDisplay shown;
};

class ReliefDispatch : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(ReliefDispatch, ShowsThePageOfTheState) { EXPECT_EQ(reliefFlowDisplay(GetParam().state), GetParam().shown); }

FlowState data(ReliefResponse response) { return FlowState::data(std::move(response)); }
const ReliefResponse kAt3{3, Page{PageType::prescription, 9}};

INSTANTIATE_TEST_SUITE_P(
    States, ReliefDispatch,
    ::testing::Values(
        DisplayCase{"FirstLoad", FlowState::loading(), {ReliefFlowView::loading, 0}},
        DisplayCase{"FetchingNext", FlowState::loadingFrom(data(kAt3), false), {ReliefFlowView::loading, 0}},
        DisplayCase{"RefreshingToo", FlowState::loadingFrom(data(kAt3), true), {ReliefFlowView::loading, 0}},
        DisplayCase{"Failed", FlowState::errorFrom(data(kAt3), std::make_exception_ptr(std::runtime_error("x"))),
                    {ReliefFlowView::error, 0}},
        DisplayCase{"NullNode", data(ReliefResponse{}), {ReliefFlowView::success, 0}},
        DisplayCase{"NullNodeWithPage", data(ReliefResponse{std::nullopt, Page{PageType::assessment, 4}}),
                    {ReliefFlowView::success, 0}},
        DisplayCase{"NodeWithoutPage", data(ReliefResponse{3, std::nullopt}), {ReliefFlowView::error, 0}},
        DisplayCase{"Assessment", data(ReliefResponse{3, Page{PageType::assessment, 4}}),
                    {ReliefFlowView::assessment, 4}},
        DisplayCase{"Prescription", data(kAt3), {ReliefFlowView::prescription, 9}},
        DisplayCase{"Infographic", data(ReliefResponse{3, Page{PageType::infographic, 2}}),
                    {ReliefFlowView::infographic, 0}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kinlo::testing
