#include <gtest/gtest.h>

#include "kinlo_components/navigation/navigation_stack.h"
#include "kinlo_components/navigation/routes.h"
#include "kinlo_runtime/manual_scheduler.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kinlo {
namespace {

struct RouteCase {
    const char* startingPage;
    std::optional<std::int64_t> assessmentId;
    std::optional<std::int64_t> reliefId;
    Route expected;
};

class StartingPage : public ::testing::TestWithParam<RouteCase> {};

TEST_P(StartingPage, ChoosesTheFirstPage) {
    const auto& c = GetParam();
    EXPECT_EQ(routeForStartingPage(c.startingPage, c.assessmentId, c.reliefId), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, StartingPage,
    ::testing::Values(RouteCase{"directory", {}, {}, routes::directory()},
                      RouteCase{"assessments", {}, {}, routes::assessments()},
                      RouteCase{"Assessments", {}, {}, routes::directory()},
                      RouteCase{"health-score", {}, {}, routes::directory()},
                      RouteCase{"", {}, {}, routes::directory()},
                      RouteCase{"assessment", {}, {}, routes::emptyKeys()},
                      RouteCase{"assessment", 12, {}, routes::assessment(12)},
                      RouteCase{"relief", {}, {}, routes::emptyKeys()},
                      RouteCase{"relief", {}, 4, routes::relief(4)},
                      RouteCase{"prescriptions", {}, {}, routes::prescriptions()},
                      RouteCase{"workout", {}, {}, routes::sessionBuilder()},
                      RouteCase{"minis", {}, {}, routes::sessions()},
                      RouteCase{"movement-health-dashboard", {}, {}, routes::healthDashboard()}));

TEST(NavigationStack, DialogTaskCompletesWithItsResultOrNullWhenDiscarded) {
    NavigationStack stack;
    stack.reset(routes::directory());
    std::vector<RouteResult> results;
    auto collect = [&](Outcome<RouteResult> o) { results.push_back(std::get<0>(o.value)); };
    startDetached(stack.show(Route{"dialog", "KinloDialog", {}, Route::Kind::dialog}), collect);
    EXPECT_TRUE(stack.canGoBack());
    EXPECT_TRUE(results.empty());
    stack.pop(false);
    startDetached(stack.show(Route{"dialog", "KinloDialog", {}, Route::Kind::dialog}), collect);
    stack.reset(routes::healthDashboard());
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], false);
    EXPECT_TRUE(results[1].is_null());
    EXPECT_EQ(stack.entries().size(), 1u);
}

// A record as a route argument: compared by value, read back as itself, refused as another type.
struct Sample {
    std::int64_t id = 0;
    std::string title;
    bool operator==(const Sample&) const = default;
};

TEST(RouteValue, HoldsIdsTextsAndRecordsComparedByValue) {
    const Route a = *routeNamed("assessment", {{"assessment", Sample{12, "Squat"}}, {"index", 2}});
    const Route b = *routeNamed("assessment", {{"assessment", Sample{12, "Squat"}}, {"index", 2}});
    const Route c = *routeNamed("assessment", {{"assessment", Sample{12, "Lunge"}}, {"index", 2}});
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a.page, "AssessmentPage");
    ASSERT_NE(a.arguments.at("assessment").get<Sample>(), nullptr);
    EXPECT_EQ(a.arguments.at("assessment").get<Sample>()->title, "Squat");
    EXPECT_EQ(a.arguments.at("assessment").get<std::int64_t>(), nullptr);
    EXPECT_EQ(*a.arguments.at("index").get<std::int64_t>(), 2);
    EXPECT_NE(RouteValue(std::int64_t{2}), RouteValue(std::string("2")));
    EXPECT_FALSE(routeNamed("no-such-route").has_value());
}

// A prescription opened from the list carries its index; one opened without (the relief flow)
// carries none, which the page reads as "no neighbours".
TEST(Routes, APrescriptionsIndexIsAnIntegerOrNone) {
    const Route listed = routes::prescription(14, 3);
    EXPECT_EQ(listed.name, "prescription");
    EXPECT_EQ(*listed.arguments.at("prescribedExerciseId").get<std::int64_t>(), 14);
    EXPECT_EQ(*listed.arguments.at("index").get<std::int64_t>(), 3);
    const Route alone = routes::prescription(14, std::nullopt);
    EXPECT_EQ(*alone.arguments.at("prescribedExerciseId").get<std::int64_t>(), 14);
    EXPECT_EQ(alone.arguments.count("index"), 0u);
    // The preview and the settings are dialogs over the prescription, not pages of their own.
    EXPECT_EQ(routeNamed("prescription-preview")->kind, Route::Kind::dialog);
    EXPECT_EQ(routeNamed("prescription-audio-settings")->kind, Route::Kind::dialog);
}

// The module stops with a dialog open: the caller's wait ends in a later turn, not inside the stack's
// destructor while the module is being torn down.
TEST(NavigationStack, AStackGoneUnderAnOpenDialogEndsTheWaitInALaterTurn) {
    ManualScheduler scheduler;
    std::optional<bool> failed;
    {
        NavigationStack stack(scheduler);
        stack.reset(routes::directory());
        startDetached(stack.show(routes::alertDialog({})), [&](Outcome<RouteResult> o) { failed = !o.ok(); });
    }
    EXPECT_FALSE(failed.has_value());
    scheduler.runPending();
    ASSERT_TRUE(failed.has_value());
    EXPECT_TRUE(*failed);
}

// A caller waiting on a dialog that a reset discards navigates once it is told: that runs in a
// later turn, after the reset's own notification, so each notification names the entry it put
// in place and the views mirror the model.
TEST(NavigationStack, ResetEndsPendingShowsInALaterTurnAfterItsNotification) {
    ManualScheduler scheduler;
    NavigationStack stack(scheduler);
    std::vector<std::pair<NavigationStack::Change, std::string>> seen;
    stack.setObserver([&](NavigationStack::Change change, const NavigationStack::Entry& e) {
        seen.emplace_back(change, e.route.name);
    });
    stack.reset(routes::directory());
    std::optional<RouteResult> answer;
    auto navigateAfterTheDialog = [&]() -> Task<void> {
        auto shown = stack.show(routes::alertDialog({}));
        answer = co_await std::move(shown);
        stack.push(routes::assessments());
    };
    startDetached(navigateAfterTheDialog());
    seen.clear();
    stack.reset(routes::healthDashboard());
    using Change = NavigationStack::Change;
    const std::string dashboard = routes::healthDashboard().name;
    EXPECT_EQ(seen, (std::vector<std::pair<Change, std::string>>{{Change::reset, dashboard}}));
    EXPECT_FALSE(answer.has_value());
    ASSERT_EQ(stack.entries().size(), 1u);
    scheduler.runPending();
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->is_null());
    EXPECT_EQ(seen, (std::vector<std::pair<Change, std::string>>{{Change::reset, dashboard},
                                                                  {Change::push, routes::assessments().name}}));
    ASSERT_EQ(stack.entries().size(), 2u);
    EXPECT_EQ(stack.entries()[0].route.name, dashboard);
    EXPECT_EQ(stack.top()->route.name, routes::assessments().name);
}

TEST(NavigationStack, PopUntilStopsAtTheNamedRouteAndNeverPopsTheFirst) {
    NavigationStack stack;
    std::vector<std::string> popped;
    stack.setObserver([&](NavigationStack::Change change, const NavigationStack::Entry& e) {
        if (change == NavigationStack::Change::pop) popped.push_back(e.route.name);
    });
    stack.reset(routes::directory());
    stack.push(routes::assessments());
    stack.push(routes::assessmentSeries(3));
    stack.push(Route{"dialog", "KinloDialog", {}, Route::Kind::dialog});
    stack.popUntil("assessments");
    EXPECT_EQ(popped, (std::vector<std::string>{"dialog", "assessment-series"}));
    stack.popUntil("nowhere");
    EXPECT_EQ(stack.entries().size(), 1u);
    EXPECT_FALSE(stack.pop());
}

// The root view draws pages in one layer and dialogs and sheets over them in another, so the stack
// holds its pages first and its overlays above them: a page put in place while dialogs are open
// closes them first, each told it was closed, then takes its place among the pages.
struct LayerCase {
    const char* name;
    std::vector<Route> above;  // over the list page
    std::function<void(NavigationStack&)> change;
    std::vector<std::string> seen;  // notifications, in order
    std::vector<std::string> after;
    int dialogsClosed;
};

void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

class OverlaysStayAbovePages : public ::testing::TestWithParam<LayerCase> {};

Route dialogRoute(const std::string& name) { return Route{name, "KinloDialog", {}, Route::Kind::dialog}; }

TEST_P(OverlaysStayAbovePages, AndThePagesUnderThemAreTheOnesChanged) {
    const LayerCase& c = GetParam();
    NavigationStack stack;
    stack.reset(routes::prescriptions());
    int closed = 0;
    for (const Route& route : c.above) {
        if (route.isOverlay())
            stack.push(route, [&closed](RouteResult result) { closed += result.is_null() ? 1 : 100; });
        else
            stack.push(route);
    }
    std::vector<std::string> seen;
    stack.setObserver([&](NavigationStack::Change change, const NavigationStack::Entry& e) {
        const char* what[] = {"push ", "pop ", "replace ", "reset "};
        seen.push_back(what[static_cast<int>(change)] + e.route.name);
    });
    c.change(stack);
    EXPECT_EQ(seen, c.seen);
    std::vector<std::string> after;
    for (const auto& entry : stack.entries()) after.push_back(entry.route.name);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(closed, c.dialogsClosed);
}

INSTANTIATE_TEST_SUITE_P(
    NavigationStack, OverlaysStayAbovePages,
    ::testing::Values(
        LayerCase{"ReplacingThePageUnderADialog",
                  {routes::prescription(1, 0), dialogRoute("settings")},
                  [](NavigationStack& s) { s.replace(routes::prescription(2, 1)); },
                  {"pop settings", "replace prescription"},
                  {"prescriptions", "prescription"},
                  1},
        LayerCase{"ReplacingThePageUnderTwoDialogs",
                  {routes::prescription(1, 0), dialogRoute("settings"), dialogRoute("preview")},
                  [](NavigationStack& s) { s.replace(routes::prescription(2, 1)); },
                  {"pop preview", "pop settings", "replace prescription"},
                  {"prescriptions", "prescription"},
                  2},
        LayerCase{"PushingAPageOverADialog",
                  {routes::prescription(1, 0), dialogRoute("settings")},
                  [](NavigationStack& s) { s.push(routes::prescription(2, 1)); },
                  {"pop settings", "push prescription"},
                  {"prescriptions", "prescription", "prescription"},
                  1},
        LayerCase{"ADialogOverADialogStaysOverIt",
                  {routes::prescription(1, 0), dialogRoute("settings")},
                  [](NavigationStack& s) { s.push(dialogRoute("preview")); },
                  {"push preview"},
                  {"prescriptions", "prescription", "settings", "preview"},
                  0},
        LayerCase{"ReplacingADialogPutsTheNewOneInItsLayer",
                  {routes::prescription(1, 0), dialogRoute("settings")},
                  [](NavigationStack& s) { s.replace(dialogRoute("preview")); },
                  {"pop settings", "push preview"},
                  {"prescriptions", "prescription", "preview"},
                  1},
        LayerCase{"ReplacingAPageWithNothingOverIt",
                  {routes::prescription(1, 0)},
                  [](NavigationStack& s) { s.replace(routes::prescription(2, 1)); },
                  {"replace prescription"},
                  {"prescriptions", "prescription"},
                  0}),
    [](const ::testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kinlo

#include "kinlo_components/theme/root_theme.h"

namespace kinlo {
namespace {

TEST(RootTheme, PrimaryColourFallsBackToTheDefaultOnlyWhenUnreadable) {
    EXPECT_EQ(resolvePrimaryColor("#FF0000"), Color(0xFFFF0000));
    EXPECT_EQ(resolvePrimaryColor("#803E66B9"), Color(0x803E66B9));
    EXPECT_EQ(resolvePrimaryColor("red"), Color(kDefaultPrimaryColor));
    EXPECT_EQ(resolvePrimaryColor(""), Color(kDefaultPrimaryColor));
}

TEST(RootTheme, AppBarAndButtonStylesFollowThePrimaryColourAndTheSwitches) {
    const Color primary(0xFF3E66B9);
    const RootStyles opaque = rootStyles(primary, false, false);
    EXPECT_EQ(opaque.appBarBackground, primary);
    EXPECT_EQ(opaque.appBarForeground, Color(0xFFFFFFFF));
    EXPECT_EQ(opaque.outlinedButtonBorder, primary);
    EXPECT_EQ(opaque.outlinedButtonBorderWidth, 1);
    EXPECT_EQ(opaque.filledButtonElevation, 6);
    EXPECT_EQ(opaque.themeAnimationMs, 200);
    const RootStyles transparent = rootStyles(primary, true, true);
    EXPECT_EQ(transparent.appBarBackground.value() >> 24, 0u);
    EXPECT_EQ(transparent.appBarForeground, primary);
    EXPECT_EQ(transparent.filledButtonElevation, 0);
}

}  // namespace
}  // namespace kinlo
