/*
 * Drives the workout pages through taps and reads back texts, geometry, routes and counters. A
 * test queues replies on a fake HTTP transport, loads a workout into the module's container, then
 * draws either one page alone or the whole page stack. Replies and media events arrive when the
 * two manual schedulers are advanced, which the fixture's waitFor does on each poll. The order is
 * therefore fixed: set the route stack, queue the reply, load, open, and then wait before each
 * look or tap. Usage counters and the top route come from the same module the pages run on.
 */
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickView>
#include <memory>
#include <string>

#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_input_controller.h"
#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_loading_controller.h"
#include "kinlo_components/features/workout/ui/session_exercises_page_model.h"
#include "kinlo_components/navigation/routes.h"
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/persistence/usage_data_manager.h"
#include "kinlo_view_testing/ui/stack_view.h"
#include "kinlo_view_testing/ui/test_module.h"
#include "kinlo_view_testing/ui/view_harness.h"
#include "workout_fixture.h"

// Qt needs this reference to link a static QML plugin into the executable; without it the Kinlo
// types could not be found when a page is loaded at run time.
Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace kinlo {
namespace {

using namespace std::chrono_literals;
using namespace workout_testing;
using testing::ViewHarness;

// A workout of one block with no exercise at all.
std::string emptyWorkoutJson() {
    // The block does list exercise "A", but number_of_repetitions is 0, so the block yields no
    // move to play. That is the input for the page's "This session has no exercises." screen.
    return R"({"id": 5, "partner_id": 1, "created_at": "2024-03-01T08:30:00Z", "updated_at": "2024-03-01T08:30:00Z",
        "workout_template_body": {"workout_name": "nothing", "workout_duration": 10, "workout_modality": "Strength",
        "workout_description": "d", "workout_area_of_body": "Core", "workout_blocks": [
          {"block_name": "X", "number_of_repetitions": 0, "exercises": [)" +
           exerciseJson("A", 8) + "]}]}}";
}

// Declared ahead because oneMoveWorkoutJson calls it before its definition below.
std::string exerciseWithCuesJson(const std::string& name, int seconds);

// One block of one move: the only move is the last.
std::string oneMoveWorkoutJson() {
    // One repetition of one 8 second exercise, with the cues added. The name "one move" and the
    // duration 5 come back on the complete screen as "ONE MOVE" and "5 min".
    return R"({"id": 9, "partner_id": 1, "created_at": "2024-03-01T08:30:00Z",
        "updated_at": "2024-03-01T08:30:00Z", "workout_template_body": {"workout_name": "one move",
        "workout_duration": 5, "workout_modality": "Mobility", "workout_description": "d",
        "workout_area_of_body": "Core", "workout_blocks": [
          {"block_name": "solo", "number_of_repetitions": 1, "exercises": [)" +
           exerciseWithCuesJson("A", 8) + "]}]}}";
}

// An exercise with two written form cues.
std::string exerciseWithCuesJson(const std::string& name, int seconds) {
    // Starts from the fixture's plain exercise and splices a cue list in as the first entry of its
    // exercise_data object, so the other fields stay as the fixture wrote them.
    std::string json = exerciseJson(name, seconds);
    const std::string data = R"("exercise_data": {)";
    const std::string cue =
        R"({"id": %1, "exercise_id": 5, "label": "%2", "created_at": "2024-03-01T08:30:00Z",
        "updated_at": "2024-03-01T08:30:00Z"})";
    const auto cueJson = [&](int id, const std::string& label) {
        // Each arg() fills the lowest numbered marker still left: the id goes into %1 first, then
        // the label into %2.
        return QString::fromStdString(cue).arg(id).arg(QString::fromStdString(label)).toStdString();
    };
    // The searched text must occur exactly so in the fixture's JSON, spacing included: if it
    // didn't, find would give npos and replace would throw std::out_of_range. The trailing comma
    // joins the list to the fields that follow.
    json.replace(json.find(data), data.size(),
                 data + R"("exercise_cues": [)" + cueJson(1, "Keep your back flat") + ", " +
                     cueJson(2, "Breathe out as you lift") + "], ");
    return json;
}

// The workout pages on the module's real navigator, container and page stack; the backend and the
// media are fakes whose time the test moves on while it waits.
class WorkoutSessionView : public ::testing::Test {
protected:
    void SetUp() override {
        ViewHarness::ensureApp();
        // Pages and loads read the base address and user from the module keys, so they are set
        // before a test queues a reply or opens a page.
        _module.container()
            .read(moduleKeysManagerProvider.notifier())
            .updateModuleKeys({.apiBaseUrl = kBase, .apiKey = "k", .userId = "user-1"});
    }
    void TearDown() override {
        // The subscription goes first, while the container it listens to is still alive, and then
        // the window with its pages. The module and fakes follow as members afterwards.
        _overview = {};
        _harness.reset();
    }

    // Lets the fakes' replies and timers arrive while waiting.
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 4000ms) {
        // Polls through the harness, so a page must already be open; before that, ui0() is the way
        // in. Both fake clocks move 5 ms per poll before the condition is checked, so the fake
        // time that passes depends on the number of polls. A condition that stays false turns this
        // into a fixed wait in which the fakes still run.
        return ui().waitFor(
            [&] {
                _backend.advance(5ms);
                _media.advance(5ms);
                return condition();
            },
            timeout);
    }
    bool shows(const QString& text) {
        return waitFor([&] { return ui().findByText(text) != nullptr; });
    }

    // The pre-made workout `body` loaded as the overview holds it (after the two-second wait).
    void loadWorkout(const std::string& body) {
        // The choice and the reply are both in place before the listen below, so the load that it
        // starts finds its answer queued.
        chooseMiniWorkout(_module.container(), 12);
        _http.reply(200, envelope(body));
        // Kept in a member so that the listener lives on after this method returns, until TearDown
        // drops it or a later listen replaces it.
        _overview = _module.container().listen(buildrSessionLoadingControllerProvider,
                                               [](const AsyncValue<Workout>&) {});
        // Uses ui0() because no page need be open yet; the fixture's own waitFor would dereference
        // an empty harness. Just the backend clock is moved here, and the 5000 ms limit leaves
        // room for the two-second wait.
        ASSERT_TRUE(ui0().waitFor(
            [&] {
                _backend.advance(5ms);
                return _module.container().read(buildrSessionLoadingControllerProvider).kind() ==
                       AsyncValue<Workout>::Kind::data;
            },
            5000ms));
    }

    void openPage(const std::string& component, int height = 844) {
        // Replaces the harness that ui0() may have made for loadWorkout. The method returns void
        // because ASSERT_TRUE needs that, and a failed assertion leaves this method, not the
        // calling test.
        _harness = std::make_unique<ViewHarness>(_module);
        _harness->view().resize(390, height);
        ASSERT_TRUE(_harness->loadComponent(QString::fromStdString(component)))
            << _harness->errors().toStdString();
    }

    // Draws the session page alone, but still puts the overview under it on the stack, so that
    // going back has a route to land on. The workout is loaded before the page opens, so the page
    // starts with data and not in a loading state.
    void openSession(const std::string& body, int height = 844) {
        _module.stack().reset(routes::sessionDetails());
        _module.stack().push(routes::sessionExercises());
        loadWorkout(body);
        openPage("SessionExercisesPage", height);
    }

    // The page stack drawn as the module's root view draws it, dialogs and all.
    void openStack() {
        // Used where a test has to follow navigation: pages and dialogs pushed on the stack are
        // drawn, which openPage doesn't do. The routes must be on the stack as the test wants
        // them.
        _harness = std::make_unique<ViewHarness>(_module);
        _harness->view().resize(390, 844);
        ASSERT_TRUE(_harness->loadQml(testing::kStackView)) << _harness->errors().toStdString();
    }
    // The session page's model, drawn by the stack (which names the page after its route).
    SessionExercisesPageModel* session() {
        // Null until the stack has drawn the page, and again once the page has been left, so waits
        // test the pointer before they use it. It works with openStack; a page opened alone
        // carries another object name.
        QQuickItem* page = named("workout-session-screen");
        return page ? page->findChild<SessionExercisesPageModel*>() : nullptr;
    }
    // Waits for the tile to be open and done opening before its buttons are tapped.
    void settle(const QString& tile) {
        // The expanded flag alone isn't enough: the content height must also have reached
        // openContentHeight. Until then the answers may still be moving, and a tap aimed at one
        // could land elsewhere.
        ASSERT_TRUE(waitFor([&] {
            QQuickItem* item = named(tile);
            auto* content = item ? item->findChild<QQuickItem*>("expandedTileContent") : nullptr;
            return content && item->property("expanded").toBool() &&
                   content->height() == item->property("openContentHeight").toReal();
        })) << tile.toStdString();
    }
    ViewHarness& ui() { return *_harness; }
    // Before a page is open: a harness only for its event loop.
    ViewHarness& ui0() {
        if (!_harness) _harness = std::make_unique<ViewHarness>(_module);
        return *_harness;
    }
    void shot(const QString& name) { EXPECT_FALSE(_harness->screenshot("workout/" + name).isEmpty()); }
    QQuickItem* named(const QString& name) { return ui().findByObjectName(name); }
    // The video outputs showing a controller, over every controller made.
    std::size_t videoViews() const {
        // Sums the surfaces of each controller made so far, so a video left attached to an earlier
        // move would show up as a count above 1, or above 0 during a rest.
        std::size_t views = 0;
        for (const auto& c : _videos.created) views += c->surfaces();
        return views;
    }

    // Declaration order matters here. The fakes take references to the schedulers and the module
    // takes pointers to the fakes, so each must be built after what it uses and is destroyed
    // before it. Backend and media have separate clocks, so a test can let a reply arrive without
    // moving playback.
    ManualScheduler _backend;
    ManualScheduler _media;
    FakeHttpTransport _http{_backend, 1ms};
    FakeFileCache _files{_media};
    FakeVideoControllerFactory _videos{_media};
    FakeAudioPlayerFactory _audio{_media};
    testing::TestModule _module{&_http, &_files, &_videos, &_audio};
    Subscription _overview;
    std::unique_ptr<ViewHarness> _harness;
};

TEST_F(WorkoutSessionView, WalksPhaseComingUpAndExerciseWithTheArrows) {
    // The default height of 844 is above the limit for the large video, so the 300 x 300 size is
    // expected further down.
    openSession(workoutJson());
    ASSERT_TRUE(shows("STARTING IN"));
    EXPECT_NE(ui().findByText("PHASE 1 / 2"), nullptr);
    EXPECT_NE(ui().findByText("X"), nullptr);
    EXPECT_NE(ui().findByText("0:05"), nullptr);
    // The arrows read as what they do; the countdown is a timer node, not a text read every second.
    EXPECT_EQ(named("sessionBackArrow")->property("label").toString(), "Back");
    // The checks on label and text read QML properties by name, since the items are known here
    // only as QQuickItem.
    EXPECT_EQ(named("sessionForwardArrow")->property("label").toString(), "Next");
    ASSERT_NE(named("sessionCountdownNode"), nullptr);
    EXPECT_EQ(named("sessionCountdownNode")->property("text").toString(), "Time remaining 0:05");
    // The first move's video is on its way into the cache while the phase shows.
    EXPECT_TRUE(waitFor([&] { return !_files.fetches().empty(); }));
    // The front entry is the earliest fetch, so this shows that the first move is requested before
    // its own screen is reached.
    EXPECT_EQ(_files.fetches().front(), kBase + "/media/A.mp4");
    shot("session_phase");

    // The screens come in the order phase, coming up, exercise. The forward arrow moves one step
    // each time, and the wait after each tap keeps the next one from hitting the old screen.
    ASSERT_TRUE(ui().tapObject("sessionForwardArrow"));
    ASSERT_TRUE(shows("GET READY"));
    EXPECT_NE(ui().findByText("NEXT EXERCISE"), nullptr);
    EXPECT_NE(ui().findByText("A"), nullptr);
    // "GET READY" belongs to the first move of a block and "TAKE A REST" to a later one; just one
    // of the two may be on screen.
    EXPECT_TRUE(ui().visibleTextsContaining({"TAKE A REST", "STARTING IN"}).isEmpty());
    shot("session_coming_up");

    ASSERT_TRUE(ui().tapObject("sessionForwardArrow"));
    ASSERT_TRUE(waitFor([&] { return named("exerciseControls") != nullptr; }));
    // Five moves are counted over the whole workout, not just over the block "X" in which this one
    // lies.
    EXPECT_NE(ui().findByText("Move 1 of 5"), nullptr);
    EXPECT_NE(ui().findByText("Strength"), nullptr);
    EXPECT_NE(ui().findByText("X"), nullptr);
    EXPECT_EQ(named("exerciseTime")->property("color").value<QColor>(), QColor(0xFF00CCB8));
    EXPECT_EQ(named("exerciseVideoArea")->width(), 300);
    EXPECT_EQ(named("exerciseVideoArea")->height(), 300);
    EXPECT_EQ(videoViews(), 1u) << "the exercise's video shows in the screen's video output";
    shot("session_exercise");

    // Skip forward: the next move of the block gets its "take a rest".
    ASSERT_TRUE(waitFor(
        [&] { return named("exerciseControls") != nullptr && named("exerciseControls")->isVisible(); }));
    // The wait above asks for visible controls and not merely existing ones, since they appear
    // only once the video plays.
    ASSERT_TRUE(ui().tapObject("nextButton"));
    ASSERT_TRUE(shows("TAKE A REST"));
    EXPECT_TRUE(ui().visibleTextsContaining({"GET READY"}).isEmpty());
    EXPECT_EQ(videoViews(), 0u) << "a rest shows no video";
}

// The leave dialog's ways out, tapped one after another on the same move: its close button leaves
// playback paused, "Stay and Finish" plays on, "Leave Anyway" goes back to the overview and counts
// nothing.
TEST_F(WorkoutSessionView, LeaveDialogStaysOrLeavesWithoutCounting) {
    // Three routes deep, so that leaving can be seen to pop one page, to the overview, and not
    // fall back to the list.
    _module.stack().reset(routes::sessions());
    _module.stack().push(routes::sessionDetails());
    _module.stack().push(routes::sessionExercises());
    loadWorkout(workoutJson());
    openStack();
    ASSERT_TRUE(shows("STARTING IN"));
    ASSERT_TRUE(ui().tapObject("sessionForwardArrow"));
    ASSERT_TRUE(shows("GET READY"));
    ASSERT_TRUE(ui().tapObject("sessionForwardArrow"));
    // Playback must be running before the first round, or the check that the dialog pauses it
    // would prove nothing.
    ASSERT_TRUE(waitFor([&] { return session() && session()->isPlaying(); }));

    struct Way {
        const char* tap;  // a text of the dialog, or its close button
        std::string top;
        bool playing;
    };
    // The order counts, since the rounds share one session. The first opens the dialog while
    // playing and ends paused; the second opens it while paused and ends playing; the third leaves
    // the page, so it has to be last.
    for (const Way& way : {Way{"kinloDialogCloseButton", "workout-session-screen", false},
                           Way{"Stay and Finish", "workout-session-screen", true},
                           Way{"Leave Anyway", "buildr-session-overview", false}}) {
        SCOPED_TRACE(way.tap);
        ASSERT_TRUE(waitFor([&] { return named("exerciseBackArrow") && named("exerciseBackArrow")->isVisible(); }));
        ASSERT_TRUE(ui().tapObject("exerciseBackArrow"));
        // The dialog is itself a route on the stack, so the top route tells when it has opened
        // and, after the tap, when it has closed.
        ASSERT_TRUE(waitFor([&] { return _module.topRoute() == "alert-dialog"; }));
        EXPECT_FALSE(session()->isPlaying());
        for (const char* text : {"Leave without finishing?", "If you leave now, this session won't be saved.",
                                 "Stay and Finish", "Leave Anyway"})
            EXPECT_TRUE(shows(text)) << text;
        // The close button is found by its object name and the other two by their text. Wrapping
        // way.tap in std::string compares characters; comparing two const char* would compare
        // addresses.
        ASSERT_TRUE(std::string(way.tap) == "kinloDialogCloseButton" ? ui().tapObject(way.tap) : ui().tapText(way.tap));
        ASSERT_TRUE(waitFor([&] { return _module.topRoute() == way.top; }));
        // After "Leave Anyway" the session page is gone and session() would be null, so the
        // playback check is skipped.
        if (way.top != "workout-session-screen") continue;
        // Given time, playback is where the way out left it.
        waitFor([] { return false; }, 300ms);
        // Checked after 300 ms in which the fakes ran on, so a late resume or pause would be seen
        // too.
        EXPECT_EQ(session()->isPlaying(), way.playing);
    }
    // Leaving by the dialog must not count as a completed workout, however far the session had
    // come.
    EXPECT_EQ(_module.container().read(usageDataManagerProvider).workoutsCompleted, 0);
}

// "Get Started" counts a started workout and opens the session; the complete screen's close goes
// back past the overview too.
TEST_F(WorkoutSessionView, GetStartedCountsAndTheCompleteScreensCloseGoesBackTwoPages) {
    // The session route is left out on purpose of the test: tapping "Get Started" has to push it.
    _module.stack().reset(routes::sessions());
    _module.stack().push(routes::sessionDetails());
    loadWorkout(oneMoveWorkoutJson());
    openStack();
    ASSERT_TRUE(waitFor([&] { return named("getStartedButton") && named("getStartedButton")->isVisible(); }));
    // Read before the tap, so that the 1 found afterwards can only come from the tap and not from
    // opening the overview.
    EXPECT_EQ(_module.container().read(usageDataManagerProvider).workoutsStarted, 0);
    ASSERT_TRUE(ui().tapObject("getStartedButton"));
    ASSERT_TRUE(waitFor([&] { return _module.topRoute() == "workout-session-screen"; }));
    EXPECT_EQ(_module.container().read(usageDataManagerProvider).workoutsStarted, 1);

    ASSERT_TRUE(shows("STARTING IN"));
    ASSERT_TRUE(ui().tapObject("sessionForwardArrow"));
    ASSERT_TRUE(shows("GET READY"));
    ASSERT_TRUE(ui().tapObject("sessionForwardArrow"));
    ASSERT_TRUE(waitFor([&] { return named("nextButton") && named("nextButton")->isVisible(); }));
    // The workout has a single move, so skipping forward from it leads to the complete screen and
    // not to a rest.
    ASSERT_TRUE(ui().tapObject("nextButton"));
    ASSERT_TRUE(waitFor([&] { return named("completeCloseButton") && named("completeCloseButton")->isVisible(); }));
    ASSERT_TRUE(ui().tapObject("completeCloseButton"));
    // The stack goes from list, overview and session to the list alone: the close pops two routes.
    // "minis" is the name of the route that routes::sessions() makes.
    EXPECT_TRUE(waitFor([&] { return _module.stack().entries().size() == 1; }));
    EXPECT_EQ(_module.topRoute(), "minis");
}

TEST_F(WorkoutSessionView, SmallScreenGetsTheSmallVideoAndTheLastMoveSaysSo) {
    // 660 is just under the 670 from which the large video is used, so the 200 x 200 size applies.
    openSession(oneMoveWorkoutJson(), 660);
    ASSERT_TRUE(shows("STARTING IN"));
    ASSERT_TRUE(ui().tapObject("sessionForwardArrow"));
    ASSERT_TRUE(shows("GET READY"));
    ASSERT_TRUE(ui().tapObject("sessionForwardArrow"));
    ASSERT_TRUE(waitFor([&] { return named("exerciseVideoArea") != nullptr; }));
    EXPECT_EQ(named("exerciseVideoArea")->width(), 200);
    EXPECT_EQ(named("exerciseVideoArea")->height(), 200);
    // With one move in the workout, "Last move" takes the place of a "Move 1 of 1" counter.
    EXPECT_NE(ui().findByText("Last move"), nullptr);
    EXPECT_TRUE(ui().visibleTextsContaining({"Move 1 of"}).isEmpty());
    shot("session_exercise_small");

    // The written cues replace the move counter and the controls (shown once the video plays).
    ASSERT_TRUE(
        waitFor([&] { return named("videoOutput") != nullptr && named("videoOutput")->isVisible(); }));
    // The same button toggles: this tap shows the cues, and the second one below brings "Last
    // move" back.
    ASSERT_TRUE(ui().tapObject("cuesButton"));
    ASSERT_TRUE(shows("Keep your back flat"));
    EXPECT_NE(ui().findByText("Breathe out as you lift"), nullptr);
    // A 270-high box, however short the cues.
    EXPECT_EQ(named("exerciseCues")->height(), 270);
    EXPECT_TRUE(waitFor([&] { return ui().visibleTextsContaining({"Last move"}).isEmpty(); }));
    shot("session_exercise_cues");
    ASSERT_TRUE(ui().tapObject("cuesButton"));
    EXPECT_TRUE(shows("Last move"));

    // The countdown runs out: the complete screen with every move counted.
    ASSERT_TRUE(waitFor([&] { return ui().findByText("Complete") != nullptr; }, 15000ms));
    EXPECT_NE(ui().findByText("ONE MOVE"), nullptr);
    EXPECT_NE(ui().findByText("5 min"), nullptr);
    // Here the session ends by its countdown, without a skip, and it is counted once. The wait
    // above has a 15000 ms limit, as the 8 second move must first run out.
    EXPECT_EQ(_module.container().read(usageDataManagerProvider).workoutsCompleted, 1);
    shot("session_complete");
}

// From 670 high the video is 300 x 300, and the whole screen still fits: nothing to scroll to
// reach the controls.
TEST_F(WorkoutSessionView, AtTheSmallestHeightForTheLargeVideoTheControlsAreInTheWindow) {
    openSession(workoutJson(), 670);
    ASSERT_TRUE(shows("STARTING IN"));
    ASSERT_TRUE(ui().tapObject("sessionForwardArrow"));
    ASSERT_TRUE(shows("GET READY"));
    ASSERT_TRUE(ui().tapObject("sessionForwardArrow"));
    ASSERT_TRUE(waitFor([&] { return named("playButton") != nullptr && named("playButton")->isVisible(); }));
    // A fixed 600 ms for the layout to come to rest before it is measured. It goes through ui(),
    // not the fixture's waitFor, so the fakes' clocks stand still meanwhile.
    ui().waitFor([] { return false; }, 600ms);
    EXPECT_EQ(named("exerciseVideoArea")->height(), 300);
    for (const char* control : {"playButton", "previousButton", "nextButton"}) {
        QQuickItem* button = named(control);
        // Mapped to scene coordinates, since a button's own position is relative to its parent.
        // The box must then lie between 0 and the window height of 670.
        const QRectF box = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        EXPECT_LE(box.bottom(), 670) << control;
        EXPECT_GE(box.top(), 0) << control;
    }
    shot("session_exercise_670");
}

TEST_F(WorkoutSessionView, AWorkoutWithoutMovesShowsItsOwnScreenWithAWayBack) {
    openSession(emptyWorkoutJson());
    ASSERT_TRUE(shows("This session has no exercises."));
    ASSERT_NE(named("customBackButton"), nullptr);
    shot("session_no_exercises");
    // openSession put the overview under the session page, so one step back ends there.
    ASSERT_TRUE(ui().tapObject("customBackButton"));
    EXPECT_TRUE(waitFor([&] { return _module.topRoute() == "buildr-session-overview"; }));
}

TEST_F(WorkoutSessionView, LoadingPageWaitsThenShowsTheOverviewOrAPlainFailure) {
    struct Case {
        int status;
        std::string body;
        bool found;
    };
    // Both replies have status 200; the second fails by the success flag in its body, so the page
    // has to look past the HTTP status.
    for (const Case& c : {Case{200, envelope(workoutJson()), true},
                          Case{200, R"({"success": false, "error_message": "no such template"})", false}}) {
        SCOPED_TRACE(c.found ? "found" : "not found");
        // The previous round's page goes before the stack is reset, so it can't react to the new
        // routes.
        _harness.reset();
        _module.stack().reset(routes::sessions());
        _module.stack().push(routes::sessionLoading());
        chooseMiniWorkout(_module.container(), 12);
        _http.reply(c.status, c.body);
        openPage("SessionLoadingPage");
        ASSERT_TRUE(shows("building your session"));
        if (c.found) shot("session_loading");
        // Still building a second later, whatever the backend's speed.
        ui().waitFor(
            [&] {
                // The reply is due after 1 ms of backend time, so it has long been able to arrive
                // when the second is over. Seeing the message still there then shows that the page
                // itself holds it.
                _backend.advance(5ms);
                return false;
            },
            1000ms);
        EXPECT_NE(ui().findByText("building your session"), nullptr);
        if (c.found) {
            EXPECT_TRUE(waitFor([&] { return _module.topRoute() == "buildr-session-overview"; }));
            continue;
        }
        ASSERT_TRUE(shows("Workout not found with attributes selected"));
        // The server's own message stays off the screen; the user sees the fixed sentence instead.
        EXPECT_TRUE(ui().visibleTextsContaining({"no such template", "Exception", "Error"}).isEmpty());
        shot("session_loading_failed");
        ASSERT_TRUE(ui().tapText("GO BACK"));
        EXPECT_TRUE(waitFor([&] { return _module.topRoute() == "minis"; }));
    }
}

// The builder's four questions: opened in order, BUILD SESSION only with four answers.
TEST_F(WorkoutSessionView, BuilderOpensTilesInOrderAndEnablesBuildWithFourAnswers) {
    _module.stack().reset(routes::sessionBuilder());
    // Two replies are queued, attributes first and equipment second, before the page opens and
    // asks for them.
    _http.reply(200, kAttributes);
    _http.reply(200, kEquipment);
    openPage("SessionBuilderPage");
    ASSERT_TRUE(shows("Session Builder"));
    ASSERT_TRUE(
        waitFor([&] { return named("buildSessionButton") != nullptr && named("question-3") != nullptr; }));
    ASSERT_NE(named("question-1"), nullptr);
    EXPECT_FALSE(named("buildSessionButton")->isEnabled());
    // The tile exists from the start but stays disabled until question-0 has an answer.
    EXPECT_FALSE(named("question-1")->isEnabled());
    shot("builder_closed");

    ASSERT_TRUE(ui().tap(named("question-0")->findChild<QQuickItem*>("expandedTileHeader")));
    ASSERT_TRUE(shows("15 min"));
    settle("question-0");
    ASSERT_TRUE(ui().tapText("15 min"));
    EXPECT_TRUE(waitFor([&] { return named("question-1")->isEnabled(); }));
    settle("question-0");
    // A second choice of time replaces the first: if "15 min" still counted, the two pieces of
    // equipment tapped below would already make four answers and enable the button.
    ASSERT_TRUE(ui().tapText("30 min"));
    shot("builder_time_open");
    ASSERT_TRUE(ui().tap(named("question-1")->findChild<QQuickItem*>("expandedTileHeader")));
    ASSERT_TRUE(shows("Dumbbell"));
    settle("question-1");
    // Taps in quick succession each count.
    ASSERT_TRUE(ui().tapText("Dumbbell"));
    ASSERT_TRUE(ui().tapText("Kettlebell"));
    // Two answers so far, then a third piece of equipment: four selected answers build.
    EXPECT_FALSE(named("buildSessionButton")->isEnabled());
    // The count is of selected answers, not of answered questions: 30 min, Dumbbell and Kettlebell
    // make three, and Mat makes four while the last two questions are still open.
    ASSERT_TRUE(ui().tapText("Mat"));
    EXPECT_TRUE(waitFor([&] { return named("buildSessionButton")->isEnabled(); }));
    shot("builder_equipment_open");
    settle("question-1");
    // A second tap takes the answer back, the count falls from four to three, and the button is
    // disabled again.
    ASSERT_TRUE(ui().tapText("Mat"));
    EXPECT_TRUE(waitFor([&] { return !named("buildSessionButton")->isEnabled(); }));
}

// Ids past 32 bits stay themselves from the record to the request: the piece tapped is the one
// chosen, and the request names it.
TEST_F(WorkoutSessionView, BuilderKeepsAnEquipmentIdPast32Bits) {
    _module.stack().reset(routes::sessionBuilder());
    _http.reply(200, kAttributes);
    // 4294967299 is 2^32 + 3, so its low 32 bits are 3, the id of "Dumbbell". An id narrowed
    // anywhere on the way would pick or send the wrong piece.
    _http.reply(200, envelope(R"([{"id": 3, "label": "Dumbbell"}, {"id": 4294967299, "label": "Barbell"}])"));
    openPage("SessionBuilderPage");
    ASSERT_TRUE(waitFor([&] { return named("question-3") != nullptr; }));
    // Opens a tile by its header, waits until it has finished opening and taps one answer. The
    // tiles must be answered in order, since each unlocks the next.
    const auto answer = [&](const QString& tile, const QString& text) {
        ASSERT_TRUE(ui().tap(named(tile)->findChild<QQuickItem*>("expandedTileHeader")));
        ASSERT_TRUE(shows(text));
        settle(tile);
        ASSERT_TRUE(ui().tapText(text));
    };
    answer("question-0", "15 min");
    answer("question-1", "Barbell");
    ASSERT_TRUE(shows("Barbell\nDumbbell") || shows("Barbell"));
    const std::vector<WorkoutQuestion> questions =
        _module.container().read(buildrSessionInputControllerProvider).value();
    ASSERT_EQ(questions.size(), 4u);
    std::vector<std::pair<std::int64_t, bool>> equipment;
    for (const QuestionAnswer& a : questions[1].answers) equipment.emplace_back(a.id, a.selected);
    // Pairs of id and selected flag in the order of the reply: just the large id may be selected.
    EXPECT_EQ(equipment, (std::vector<std::pair<std::int64_t, bool>>{{3, false}, {4294967299, true}}));
    answer("question-2", "Upper Body");
    answer("question-3", "Strength");
    ASSERT_TRUE(waitFor([&] { return named("buildSessionButton")->isEnabled(); }));

    // The builder page is drawn alone here, without a loading page, so the test holds its own
    // listener on the loading provider.
    _overview =
        _module.container().listen(buildrSessionLoadingControllerProvider, [](const AsyncValue<Workout>&) {});
    _http.reply(200, envelope(workoutJson()));
    ASSERT_TRUE(ui().tapObject("buildSessionButton"));
    ASSERT_TRUE(waitFor(
        [&] {
            // Comes on top of the 5 ms that waitFor already adds, so the backend moves 25 ms per
            // poll.
            _backend.advance(20ms);
            // The attribute and equipment requests are in the list too, so the path of the latest
            // one is checked before its query is read.
            return !_http.requests().empty() &&
                   pathOf(_http.requests().back().url) ==
                       "/api/v1/workout_templates/generate_workout_from_attributes";
        },
        5000ms));
    const QueryParameters query = queryOf(_http.requests().back().url);
    // Gives the first value under a key, or "(none)" when the key is absent, so a missing
    // parameter can be told apart and compared like any other.
    const auto sent = [&](const std::string& key) {
        for (const auto& [k, v] : query)
            if (k == key) return v;
        return std::string("(none)");
    };
    // The id stands both in the key's brackets and as the value. A narrowed id would have been
    // sent under [3], which is why that key must be absent.
    EXPECT_EQ(sent("available_equipment[4294967299]"), "4294967299");
    EXPECT_EQ(sent("available_equipment[3]"), "(none)");
}

// A move's duration keeps its 64 bits: 4294967326 s is not 30 s, 2^31 s does not end at once.
TEST_F(WorkoutSessionView, AMovesDurationPast32BitsIsPlayedAsGiven) {
    struct Case {
        std::int64_t seconds;
        const char* shown;  // minutes and seconds of the whole duration, as the timer starts
    };
    // 4294967326 s is 71582788 min 46 s and 2147483648 s is 35791394 min 8 s. The prefixes stop
    // after the tens of seconds, so the countdown may lose a few seconds before it is read.
    for (const Case& c : {Case{4294967326, "71582788:4"}, Case{2147483648, "35791394:0"}}) {
        SCOPED_TRACE(c.seconds);
        _harness.reset();
        std::string body = workoutJson();
        // The 13 characters replaced are the quoted key, colon, space and 8. The loop ends because
        // the new numbers begin with 4 or 2, so a replaced spot is not found again.
        for (std::size_t at = body.find(R"("duration": 8)"); at != std::string::npos;
             at = body.find(R"("duration": 8)"))
            body.replace(at, 13, R"("duration": )" + std::to_string(c.seconds));
        openSession(body);
        ASSERT_TRUE(shows("STARTING IN"));
        ASSERT_TRUE(ui().tapObject("sessionForwardArrow"));
        ASSERT_TRUE(shows("GET READY"));
        ASSERT_TRUE(ui().tapObject("sessionForwardArrow"));
        ASSERT_TRUE(waitFor([&] { return named("exerciseTime") != nullptr; }));
        // The page is opened alone here, so it is found under its own object name and not through
        // the fixture's session(), which this local hides.
        auto* session =
            ui().findByObjectName("sessionExercisesPage")->findChild<SessionExercisesPageModel*>();
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->durationSeconds(), c.seconds);
        ui().waitFor([] { return false; }, 1200ms);
        EXPECT_TRUE(named("exerciseTime")->property("text").toString().startsWith(c.shown))
            << named("exerciseTime")->property("text").toString().toStdString();
        // Still playing on the exercise screen after 1200 ms: a duration that had turned negative
        // or zero would have ended the move by now.
        EXPECT_TRUE(session->isPlaying());
        EXPECT_EQ(session->screen(), SessionExercisesPageModel::Screen::Exercise);
    }
}

}  // namespace
}  // namespace kinlo
