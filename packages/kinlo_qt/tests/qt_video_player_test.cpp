#include <QCoreApplication>
#include "media_server.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "gui_event_loop.h"
#include "kinlo_components/common_widgets/cached_video_player/video_player_service.h"
#include "kinlo_qt/qt_file_cache.h"
#include "kinlo_qt/qt_video_player.h"

namespace kinlo {
namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

std::string media(const char* name) { return std::string(KINLO_DEMO_MEDIA_DIR) + "/" + name; }

// One frame as the sink got it.
struct Seen {
    bool valid;
    qint64 startUs;
    SteadyClock::time_point arrived;
};

class VideoTest : public ::testing::Test {
protected:
    VideoTest() { guiApplication(); }
    // Disposed players are deleted in a later turn: delete them before the next test (and before
    // the process exits), so no media pipeline outlives its test. One left running at exit races
    // the process's teardown (an abort in libgomp's OpenACC registration was seen).
    ~VideoTest() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::shared_ptr<QtVideoController> controllerOn(VideoSource source) {
        auto controller = std::make_shared<QtVideoController>(std::move(source), VideoPlayerOptions{});
        controller->observeFrames([this](const QVideoFrame& frame) {
            frames.push_back({frame.isValid(), frame.startTime(), SteadyClock::now()});
        });
        return controller;
    }

    std::vector<Seen> frames;
};

TEST_F(VideoTest, InitialisingShowsTheFirstFrameAndWaitsPaused) {
    auto controller = controllerOn({VideoSource::Kind::file, media("neck.mp4")});
    awaitTask(controller->initialize());
    const VideoControllerState state = controller->state();
    EXPECT_TRUE(state.initialized);
    EXPECT_FALSE(state.playing);
    EXPECT_NEAR(state.aspectRatio, 360.0 / 640.0, 1e-6);
    EXPECT_GT(state.duration.count(), 1500);
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(frames.back().valid);
    EXPECT_EQ(frames.back().startUs, frames.front().startUs) << "the first frame";
    EXPECT_EQ(controller->loads(), 1);
    controller->play();
    EXPECT_TRUE(controller->hasAudioOutput()) << "plays with sound at the default volume";
}

TEST_F(VideoTest, LoopsWithoutReloadingOrAnEmptyFrame) {
    auto controller = controllerOn({VideoSource::Kind::file, media("plank.mp4")});
    controller->setLooping(true);
    controller->setVolume(0.0);
    controller->play();
    awaitTask(controller->initialize());
    // Two loop points, and a few frames after the second.
    const auto framesAfterSecondLoop = [&] {
        int wraps = 0;
        std::size_t after = 0;
        for (std::size_t i = 1; i < frames.size(); ++i) {
            if (frames[i].valid && frames[i - 1].valid && frames[i].startUs < frames[i - 1].startUs) ++wraps;
            if (wraps >= 2) ++after;
        }
        return after;
    };
    runEventLoopUntil([&] { return framesAfterSecondLoop() >= 5; }, std::chrono::seconds(30));
    EXPECT_EQ(controller->loads(), 1) << "a loop must not reload the source";
    EXPECT_TRUE(controller->state().playing);
    EXPECT_EQ(controller->state().volume, 0.0);
    EXPECT_FALSE(controller->hasAudioOutput()) << "muted: no sound reaches the audio device";

    // Gaps at the loop points: from the last frame before the wrap to the first after it.
    std::vector<double> loopGapsMs;
    double longestOtherMs = 0;
    std::size_t firstValid = 0;
    while (firstValid < frames.size() && !frames[firstValid].valid) ++firstValid;
    for (std::size_t i = firstValid + 1; i < frames.size(); ++i) {
        EXPECT_TRUE(frames[i].valid) << "an empty frame blanks the picture at frame " << i;
        const double gap = std::chrono::duration<double, std::milli>(frames[i].arrived - frames[i - 1].arrived).count();
        if (frames[i].startUs < frames[i - 1].startUs) {
            loopGapsMs.push_back(gap);
        } else if (i > firstValid + 1) {
            longestOtherMs = std::max(longestOtherMs, gap);
        }
    }
    ASSERT_GE(loopGapsMs.size(), 2u);
    const double longestLoopGap = *std::max_element(loopGapsMs.begin(), loopGapsMs.end());
    std::printf("loop point gaps: %.1f ms and %.1f ms (longest gap elsewhere %.1f ms; frame interval 41.7 ms)\n",
                loopGapsMs[0], loopGapsMs[1], longestOtherMs);
    RecordProperty("longest_loop_gap_ms", std::to_string(longestLoopGap));
    // A reload shows the empty frame and restarts the pipeline; a seek costs a few frame intervals.
    EXPECT_LT(longestLoopGap, 250.0);
}

TEST_F(VideoTest, ShowsAPausedFrameAtASoughtPosition) {
    auto controller = controllerOn({VideoSource::Kind::file, media("squat.mp4")});
    awaitTask(controller->initialize());
    // Frame times carry the stream's start offset (B-frame reordering delay): positions count from the first.
    const qint64 origin = frames.back().startUs;
    frames.clear();
    controller->seekTo(milliseconds(1500));
    runEventLoopUntil([&] { return !frames.empty() && frames.back().valid && frames.back().startUs - origin >= 1'000'000; });
    EXPECT_NEAR(static_cast<double>(frames.back().startUs - origin), 1'500'000.0, 42'000.0)
        << "the frame at the position, not the key frame before it";
    EXPECT_FALSE(controller->state().playing);
    EXPECT_NEAR(static_cast<double>(controller->state().position.count()), 1500.0, 42.0);
}

struct UnplayableCase {
    const char* name;
    VideoSource (*source)(const MediaServer& server, const QString& dir);
};

void PrintTo(const UnplayableCase& c, std::ostream* os) { *os << c.name; }

class UnplayableTest : public VideoTest, public ::testing::WithParamInterface<UnplayableCase> {};

TEST_P(UnplayableTest, GivesAnErrorState) {
    MediaServer server;
    QTemporaryDir dir;
    auto controller = controllerOn(GetParam().source(server, dir.path()));
    int changes = 0;
    controller->addListener([&] { ++changes; });
    std::optional<std::string> failure;
    startDetached(controller->initialize(), [&](Outcome<void> outcome) {
        failure = outcome.ok() ? std::string() : "failed";
    });
    runEventLoopUntil([&] { return failure.has_value(); }, std::chrono::seconds(30));
    EXPECT_EQ(*failure, "failed");
    EXPECT_FALSE(controller->state().initialized);
    EXPECT_FALSE(controller->state().error.empty());
    EXPECT_GT(changes, 0) << "watchers learn of the error";
    controller->play();
    controller->dispose();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnplayableTest,
    ::testing::Values(
        UnplayableCase{"notAVideo",
                       [](const MediaServer&, const QString& dir) {
                           const QString path = dir + "/noise.mp4";
                           QFile file(path);
                           if (file.open(QIODevice::WriteOnly)) file.write(QByteArray::fromStdString(mediaBytes("noise", 200000)));
                           return VideoSource{VideoSource::Kind::file, path.toStdString()};
                       }},
        UnplayableCase{"missingFile",
                       [](const MediaServer&, const QString& dir) {
                           return VideoSource{VideoSource::Kind::file, (dir + "/none.mp4").toStdString()};
                       }},
        UnplayableCase{"notFoundOnTheServer",
                       [](const MediaServer& server, const QString&) {
                           return VideoSource{VideoSource::Kind::network, server.url("/missing")};
                       }},
        UnplayableCase{"notAUrl",
                       [](const MediaServer&, const QString&) {
                           return VideoSource{VideoSource::Kind::network, "http://[::1"};
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoTest, DisposingWhileInitialisingEndsTheWait) {
    auto controller = controllerOn({VideoSource::Kind::file, media("lunge.mp4")});
    std::optional<bool> ok;
    startDetached(controller->initialize(), [&](Outcome<void> outcome) { ok = outcome.ok(); });
    const auto before = SteadyClock::now();
    controller->dispose();
    EXPECT_LT(SteadyClock::now() - before, milliseconds(200)) << "disposing must not wait for the media engine";
    ASSERT_TRUE(ok.has_value());
    EXPECT_FALSE(*ok);
    controller->play();
    EXPECT_FALSE(controller->state().initialized);
}

TEST_F(VideoTest, TheServicePlaysFromTheNetworkFirstAndFromTheCopyOnceItIsStored) {
    MediaServer server(KINLO_DEMO_MEDIA_DIR);
    QTemporaryDir dir;
    QtFileCache cache(dir.path());
    QtVideoControllerFactory factory;
    CachedVideoPlayerService service(cache, factory);
    const std::string url = server.url("/files/bridge.mp4");

    auto first = std::static_pointer_cast<QtVideoController>(awaitTask(service.getControllerForVideo(url)));
    EXPECT_EQ(first->source(), (VideoSource{VideoSource::Kind::network, url}));
    awaitTask(first->initialize());
    EXPECT_TRUE(first->state().initialized);
    runEventLoopUntil([&] { return cache.lookupNow(url).has_value(); });
    first->dispose();

    auto second = std::static_pointer_cast<QtVideoController>(awaitTask(service.getControllerForVideo(url)));
    EXPECT_EQ(second->source().kind, VideoSource::Kind::file);
    awaitTask(second->initialize());
    EXPECT_TRUE(second->state().initialized);
    EXPECT_EQ(cache.downloadsStarted(), 1u);
}

}  // namespace
}  // namespace kinlo
