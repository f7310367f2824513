// A view model's display: the sink and the controller come in either order, and a sink let go of
// gets no more frames. Clips of its own, so the sanitizer build runs it too.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QVideoSink>
#include <memory>
#include <ostream>

#include "gui_event_loop.h"
#include "kinlo_qt/qt_video_player.h"
#include "kinlo_qt/qt_video_surface.h"
#include "test_clips.h"

// As in the lifetime tests: GStreamer's PulseAudio probe and a GLib constructor keep allocations for
// the process's life, and their stacks need the slow unwinder.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libgstpulseaudio.so\nleak:_dl_init\n"; }

namespace kinlo {
namespace {

// A view's sink, counting the valid frames it was given.
struct CountingSink {
    CountingSink() {
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, [this](const QVideoFrame& frame) {
            if (frame.isValid()) ++frames;
        });
    }
    QVideoSink sink;
    int frames = 0;
};

class DisplayTest : public ::testing::Test {
protected:
    DisplayTest() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
        guiApplication();
    }
    ~DisplayTest() override {
        for (auto& c : controllers) c->dispose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A muted, looping controller that counts the frames its player delivers.
    std::shared_ptr<QtVideoController> controller() {
        auto c = std::make_shared<QtVideoController>(VideoSource{VideoSource::Kind::file, makeClip(false)},
                                                     VideoPlayerOptions{});
        c->setVolume(0.0);
        c->setLooping(true);
        c->observeFrames([this](const QVideoFrame& frame) {
            if (frame.isValid()) ++delivered;
        });
        controllers.push_back(c);
        return c;
    }
    void play(QtVideoController& c) {
        c.play();
        awaitTask(c.initialize());
    }
    // Until the players delivered `count` more frames.
    void runFrames(int count) {
        const int until = delivered + count;
        runEventLoopUntil([&] { return delivered >= until; });
    }

    std::vector<std::shared_ptr<QtVideoController>> controllers;
    int delivered = 0;
};

TEST_F(DisplayTest, ASinkSetBeforeTheControllerShowsItsFramesOnceItIsShown) {
    CountingSink view;
    QtVideoDisplay display;
    display.setSink(&view.sink);
    auto c = controller();
    display.show(c);
    play(*c);
    runFrames(10);
    EXPECT_GE(view.frames, 10);
}

TEST_F(DisplayTest, ASinkSetAfterTheControllerGetsTheCurrentPictureAtOnce) {
    auto c = controller();
    awaitTask(c->initialize());
    QtVideoDisplay display;
    display.show(c);
    CountingSink view;
    display.setSink(&view.sink);
    EXPECT_EQ(view.frames, 1) << "a paused controller's first frame, before any event";
    EXPECT_TRUE(view.sink.videoFrame().isValid());
}

enum class LetGo { anotherSink, anotherController, noController, displayGone };

struct LetGoCase {
    const char* name;
    LetGo how;
};

void PrintTo(const LetGoCase& c, std::ostream* os) { *os << c.name; }

class LetGoTest : public DisplayTest, public ::testing::WithParamInterface<LetGoCase> {};

TEST_P(LetGoTest, TheSinkLetGoOfGetsNoMoreFrames) {
    CountingSink first;
    CountingSink second;
    auto playing = controller();
    auto display = std::make_unique<QtVideoDisplay>();
    display->setSink(&first.sink);
    display->show(playing);
    play(*playing);
    runFrames(3);

    std::shared_ptr<QtVideoController> next;
    switch (GetParam().how) {
        case LetGo::anotherSink:
            display->setSink(&second.sink);
            break;
        case LetGo::anotherController:
            next = controller();
            display->show(next);
            break;
        case LetGo::noController:
            display->show(nullptr);
            break;
        case LetGo::displayGone:
            display.reset();
            break;
    }
    const int before = first.frames;
    runFrames(10);
    EXPECT_EQ(first.frames, before);
    if (GetParam().how == LetGo::anotherSink) {
        EXPECT_GE(second.frames, 5) << "the new sink shows the controller";
    }
    if (next) {
        play(*next);
        runFrames(10);
        EXPECT_GE(first.frames, before + 1) << "the sink shows the controller it was moved to";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LetGoTest,
                         ::testing::Values(LetGoCase{"anotherSink", LetGo::anotherSink},
                                           LetGoCase{"anotherController", LetGo::anotherController},
                                           LetGoCase{"noController", LetGo::noController},
                                           LetGoCase{"theDisplayDestroyed", LetGo::displayGone}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kinlo
