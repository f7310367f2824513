// The controller's owner may let it go from inside any callback the controller makes; the
// controller then touches nothing of itself. Built without the demo media, so the sanitizer build
// runs it too.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <ostream>

#include "gui_event_loop.h"
#include "kinlo_qt/qt_video_player.h"
#include "test_clips.h"

// For the sanitizer build's leak check: GStreamer's PulseAudio device probe (run when Qt's media
// integration starts) and a GLib library constructor keep allocations for the process's life. The
// libraries have no frame pointers, so the stacks that name them need the slow unwinder.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libgstpulseaudio.so\nleak:_dl_init\n"; }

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
    ~ControllerDroppedInItsCallback() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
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

}  // namespace
}  // namespace kinlo
