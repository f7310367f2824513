// The controller's owner may let it go from inside any callback the controller makes; the
// controller then touches nothing of itself. Built without the demo media, so the sanitizer build
// runs it too.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <ostream>
#include <random>

#include "gui_event_loop.h"
#include "kinlo_qt/gst_runtime.h"
#include "kinlo_qt/qt_video_player.h"
#include "media_server.h"
#include "test_clips.h"
#include "timing.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

// For the sanitizer build's leak check: GStreamer's PulseAudio device probe and a GLib library
// constructor keep allocations for the process's life, and GLib allocates a few bytes it never
// frees while playbin's finalisation frees its stream structures (one per pipeline torn down). The
// libraries have no frame pointers, so the stacks that name them need the slow unwinder.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgstpulseaudio.so\nleak:_dl_init\nleak:gst_structure_free\n";
}

namespace kinlo {
namespace {

enum class Drop { onAChange, onReadiness, onResumingTheReadyWait, onAnError, onResumingTheFailedWait };

struct DropCase {
    const char* name;
    bool playable;
    Drop drop;
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class ControllerDroppedInItsCallback : public ::testing::TestWithParam<DropCase> {
protected:
    ControllerDroppedInItsCallback() {
        // Sanitized runs have no display; the frames come to the sink all the same.
        if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
        guiApplication();
    }
    ~ControllerDroppedInItsCallback() override {
        QtVideoController::releaseRetiredPlayers();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_P(ControllerDroppedInItsCallback, TouchesNothingOfItselfAfterwards) {
    const DropCase c = GetParam();
    const VideoSource source{VideoSource::Kind::file, c.playable ? makeClip(false) : "/no/such/video.mp4"};
    // Made with new, not make_shared, and with no weak reference: the memory goes with the last
    // reference, so a later touch is a use after free the sanitizer sees.
    std::shared_ptr<QtVideoController> holder(new QtVideoController(source, VideoPlayerOptions{}));
    bool dropped = false;
    const auto drop = [&] {
        if (dropped) return;
        dropped = true;
        holder.reset();
    };
    // Two listeners: the loop goes on to the second after the first let the controller go.
    holder->addListener([&, c] {
        if (dropped) return;
        const VideoControllerState state = holder->state();
        if ((c.drop == Drop::onAChange && state.looping) || (c.drop == Drop::onReadiness && state.initialized) ||
            (c.drop == Drop::onAnError && !state.error.empty())) {
            drop();
        }
    });
    int secondListener = 0;
    holder->addListener([&] { ++secondListener; });

    std::optional<bool> ready;
    startDetached(holder->initialize(), [&, c](Outcome<void> outcome) {
        ready = outcome.ok();
        if (c.drop == Drop::onResumingTheReadyWait || c.drop == Drop::onResumingTheFailedWait) drop();
    });
    if (c.drop == Drop::onAChange) holder->setLooping(true);
    runEventLoopUntil([&] { return dropped || ready.has_value(); }, std::chrono::seconds(20));
    ASSERT_TRUE(dropped) << "the case's callback never came";
    // What the controller left behind (its player, deleted later) goes quietly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControllerDroppedInItsCallback,
    ::testing::Values(DropCase{"aListenerOfAChange", true, Drop::onAChange},
                      DropCase{"aListenerOfReadiness", true, Drop::onReadiness},
                      DropCase{"theWaitForReadinessResumed", true, Drop::onResumingTheReadyWait},
                      DropCase{"aListenerOfAnError", false, Drop::onAnError},
                      DropCase{"theWaitForAFailureResumed", false, Drop::onResumingTheFailedWait}),
    [](const auto& info) { return std::string(info.param.name); });

// A page that goes takes its player with it while the next page is already drawing: letting the
// player go never holds the UI thread, and the player is gone soon after, whatever it was doing.
enum class Doing { playing, playingWithSound, paused, opening };

struct TeardownCase {
    const char* name;
    Doing doing;
};

void PrintTo(const TeardownCase& c, std::ostream* os) { *os << c.name; }

class ControllerLetGo : public ::testing::TestWithParam<TeardownCase> {
protected:
    ControllerLetGo() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
        guiApplication();
        // None of an earlier test's players left to go meanwhile.
        QtVideoController::releaseRetiredPlayers();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_P(ControllerLetGo, NeverHoldsTheUiThread) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const TeardownCase c = GetParam();
    const int before = QtVideoController::liveMediaPlayers();
    auto controller = std::make_shared<QtVideoController>(
        VideoSource{VideoSource::Kind::file, makeClip(c.doing == Doing::playingWithSound)}, VideoPlayerOptions{});
    int frames = 0;
    controller->observeFrames([&](const QVideoFrame& frame) { frames += frame.isValid() ? 1 : 0; });
    controller->setLooping(true);
    controller->setVolume(c.doing == Doing::playingWithSound ? 1.0 : 0.0);
    if (c.doing == Doing::opening) {
        startDetached(controller->initialize(), [](Outcome<void>) {});
        // The pipeline starts a turn after initialize(); let go while it prerolls.
        runEventLoopUntil([&] { return QtVideoController::liveMediaPlayers() > before; });
        ASSERT_EQ(frames, 0) << "still opening";
    } else {
        if (c.doing != Doing::paused) controller->play();
        std::optional<bool> ready;
        startDetached(controller->initialize(), [&](Outcome<void> outcome) { ready = outcome.ok(); });
        runEventLoopUntil([&] { return ready.has_value(); });
        ASSERT_TRUE(*ready);
        // Well into playing: frames keep coming.
        if (c.doing != Doing::paused) runEventLoopUntil([&] { return frames >= 10; });
    }
    ASSERT_GT(QtVideoController::liveMediaPlayers(), before);

    // The next page is built on the UI thread meanwhile, as a page replaced by another is.
    const auto building = Clock::now();
    while (Clock::now() - building < milliseconds(60)) {
    }
    auto lastTurn = Clock::now();
    controller.reset();
    // Each turn as the UI thread's own loop runs it, objects left for deletion included.
    Clock::duration longest{};
    QTimer tick;
    tick.start(milliseconds(2));
    runEventLoopUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const auto now = Clock::now();
            longest = std::max(longest, now - lastTurn);
            lastTurn = now;
            return QtVideoController::liveMediaPlayers() == before;
        },
        std::chrono::seconds(5));
    // The media engine's own teardown of a pipeline takes tens of ms on this thread; a wait for its
    // streaming threads took at least a third of a second. Under the sanitizer a teardown alone
    // takes from one to several hundred ms, so there the case checks only what is touched.
#ifndef __SANITIZE_ADDRESS__
    if (timingsChecked()) {
        EXPECT_LT(longest, milliseconds(120)) << "the longest turn took "
                                              << std::chrono::duration<double, std::milli>(longest).count() << " ms";
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, ControllerLetGo,
                         ::testing::Values(TeardownCase{"whilePlaying", Doing::playing},
                                           TeardownCase{"whilePlayingWithSound", Doing::playingWithSound},
                                           TeardownCase{"whilePaused", Doing::paused},
                                           TeardownCase{"whileOpening", Doing::opening}),
                         [](const auto& info) { return std::string(info.param.name); });

// Screens come and go at any moment: controllers of files and of the loopback server, muted or
// not, playing or not, missing or not, each let go at a random moment of its first 1.5 s (before
// its pipeline started, while it prerolls, plays or fails). Seeded, so a failure can be replayed.
TEST(ControllersChurned, LeaveNoPipelineBehind) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    guiApplication();
    QtVideoController::releaseRetiredPlayers();
    const int before = QtVideoController::liveMediaPlayers();
    const std::string silent = makeClip(false);
    const std::string withSound = makeClip(true);
    MediaServer server(QFileInfo(QString::fromStdString(silent)).absolutePath().toStdString());
    const std::vector<VideoSource> sources{
        {VideoSource::Kind::file, silent},
        {VideoSource::Kind::file, withSound},
        {VideoSource::Kind::network, server.url("/files/silent.mp4")},
        {VideoSource::Kind::network, server.url("/files/with_sound.mp4")},
        {VideoSource::Kind::network, server.url("/missing")},
        {VideoSource::Kind::file, "/no/such/video.mp4"},
    };
    std::mt19937 random(20270103);
    std::uniform_int_distribution<std::size_t> pickSource(0, sources.size() - 1);
    std::uniform_int_distribution<int> lifetimeMs(0, 1500);
    std::bernoulli_distribution coin(0.5);

    // Under valgrind a pipeline's teardown takes seconds, and they go one after another: fewer.
    const bool slow = RUNNING_ON_VALGRIND != 0;
    const int kControllers = slow ? 40 : 240;
    const int kAtOnce = slow ? 4 : 12;
    int alive = 0;
    int made = 0;
    int peak = 0;
    QObject context;
    // Pipelines go on the teardown thread, which posts nothing: the loop looks again every 20 ms.
    QTimer look;
    look.start(20);
    while (made < kControllers) {
        // Retired pipelines count too: on a slow machine (valgrind) their threads would pile up.
        try {
            runEventLoopUntil(
                [&] { return alive < kAtOnce && QtVideoController::liveMediaPlayers() - before < 2 * kAtOnce; },
                std::chrono::seconds(slow ? 300 : 60));
        } catch (const std::runtime_error&) {
            FAIL() << "after " << made << " controllers: " << alive << " held, "
                   << QtVideoController::liveMediaPlayers() - before << " pipelines, " << gst::retiredPending()
                   << " of them waiting for their teardown";
        }
        auto controller = std::make_shared<QtVideoController>(sources[pickSource(random)], VideoPlayerOptions{});
        controller->setLooping(coin(random));
        if (coin(random)) controller->play();
        startDetached(controller->initialize(), [](Outcome<void>) {});
        if (coin(random)) controller->setVolume(0.0);
        ++alive;
        ++made;
        const bool disposeFirst = coin(random);
        QTimer::singleShot(lifetimeMs(random), &context, [&, controller, disposeFirst]() mutable {
            if (disposeFirst) controller->dispose();
            controller.reset();
            --alive;
        });
        peak = std::max(peak, QtVideoController::liveMediaPlayers() - before);
    }
    runEventLoopUntil([&] { return alive == 0; });
    EXPECT_GT(peak, 1) << "controllers overlapped";
    // By themselves, off the UI thread: nobody asks for the retired pipelines to go.
    try {
        runEventLoopUntil([&] { return QtVideoController::liveMediaPlayers() == before; },
                          std::chrono::seconds(slow ? 300 : 30));
    } catch (const std::runtime_error&) {
        FAIL() << QtVideoController::liveMediaPlayers() - before << " pipelines left, " << gst::retiredPending()
               << " of them waiting for their teardown";
    }
}

}  // namespace
}  // namespace kinlo
