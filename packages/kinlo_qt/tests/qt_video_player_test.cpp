#include <QCoreApplication>
#include "media_server.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "gui_event_loop.h"
#include "test_clips.h"
#include "kinlo_components/common_widgets/cached_video_player/video_player_service.h"
#include "kinlo_qt/qt_file_cache.h"
#include "kinlo_qt/qt_video_player.h"

namespace kinlo {
namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

std::string media(const char* name) { return std::string(KINLO_DEMO_MEDIA_DIR) + "/" + name; }

std::string clipWithSound() { return makeClip(true); }

// One frame as the sink got it.
struct Seen {
    bool valid;
    qint64 startUs;
};

class VideoTest : public ::testing::Test {
protected:
    VideoTest() { guiApplication(); }
    // Disposed players are deleted in a later turn: delete them before the next test (and before
    // the process exits), so no media pipeline outlives its test. One left running at exit races
    // the process's teardown (an abort in libgomp's OpenACC registration was seen).
    ~VideoTest() override {
        QtVideoController::releaseRetiredPlayers();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::shared_ptr<QtVideoController> controllerOn(VideoSource source) {
        auto controller = std::make_shared<QtVideoController>(std::move(source), VideoPlayerOptions{});
        controller->observeFrames([this](const QVideoFrame& frame) {
            frames.push_back({frame.isValid(), frame.startTime()});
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

    // Read on the media's own clock (how long a loop point takes on the wall clock is measured by
    // the first-frame benchmark): each loop goes on from the clip's first frame, after frames
    // from its end. A reload or a seek to a later key frame would show otherwise.
    std::size_t firstValid = 0;
    while (firstValid < frames.size() && !frames[firstValid].valid) ++firstValid;
    ASSERT_LT(firstValid, frames.size());
    const qint64 origin = frames[firstValid].startUs;
    const qint64 durationUs = controller->state().duration.count() * 1000;
    int wraps = 0;
    for (std::size_t i = firstValid + 1; i < frames.size(); ++i) {
        EXPECT_TRUE(frames[i].valid) << "an empty frame blanks the picture at frame " << i;
        if (frames[i].startUs >= frames[i - 1].startUs) continue;
        ++wraps;
        EXPECT_EQ(frames[i].startUs, origin) << "loop " << wraps << " starts at the clip's first frame";
        // A loaded machine drops late frames, so the last one shown may come a few frames early.
        EXPECT_GE(frames[i - 1].startUs - origin, durationUs - 250'000) << "loop " << wraps << " played to the end";
    }
    EXPECT_GE(wraps, 2);
}

struct SeekCase {
    const char* name;
    milliseconds position;
    qint64 frameUs;
    qint64 toleranceUs;
};

void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }

class PausedSeekTest : public VideoTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(PausedSeekTest, ShowsTheFrameAtThePosition) {
    // squat.mp4: 3 s at 24 frames a second, a key frame every second.
    auto controller = controllerOn({VideoSource::Kind::file, media("squat.mp4")});
    awaitTask(controller->initialize());
    // Frame times carry the stream's start offset (B-frame reordering delay): positions count from the first.
    const qint64 origin = frames.back().startUs;
    frames.clear();
    controller->seekTo(GetParam().position);
    runEventLoopUntil([&] { return !frames.empty() && frames.back().valid && frames.back().startUs - origin >= 1'000'000; });
    EXPECT_NEAR(static_cast<double>(frames.back().startUs - origin), static_cast<double>(GetParam().frameUs),
                static_cast<double>(GetParam().toleranceUs))
        << "the frame at the position, not the key frame before it";
    EXPECT_FALSE(controller->state().playing);
    EXPECT_NEAR(static_cast<double>(controller->state().position.count()), GetParam().frameUs / 1000.0, 42.0);
}

// The end is the slider's last whole second of a clip whose length is whole: a frame within one
// frame interval of it shows (its time clipped to where the seek landed).
INSTANTIATE_TEST_SUITE_P(Cases, PausedSeekTest,
                         ::testing::Values(SeekCase{"inTheMiddle", milliseconds(1500), 1'500'000, 42'000},
                                           SeekCase{"atTheEnd", milliseconds(3000), 3'000'000, 42'000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SoundCase {
    const char* name;
    std::string (*file)();
    bool audioTrack;
    bool playBeforeReady;
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class PlayingWithSoundTest : public VideoTest, public ::testing::WithParamInterface<SoundCase> {};

// At the default volume the frames move on, with or without an audio track, whether play() came
// before the first frame or after it; the sound reaches an audio output when there is any.
TEST_P(PlayingWithSoundTest, FramesAdvance) {
    auto controller = controllerOn({VideoSource::Kind::file, GetParam().file()});
    controller->setLooping(true);
    if (GetParam().playBeforeReady) controller->play();
    awaitTask(controller->initialize());
    if (!GetParam().playBeforeReady) controller->play();
    const auto validFrames = [&] {
        std::vector<qint64> times;
        for (const Seen& f : frames)
            if (f.valid) times.push_back(f.startUs);
        return times;
    };
    // A second of media time, read from the frames' own timestamps.
    const auto span = [&] {
        const auto times = validFrames();
        if (times.empty()) return qint64{0};
        return *std::max_element(times.begin(), times.end()) - *std::min_element(times.begin(), times.end());
    };
    try {
        runEventLoopUntil([&] { return span() >= 1'000'000; }, std::chrono::seconds(10));
    } catch (const std::runtime_error&) {
    }
    const auto times = validFrames();
    ASSERT_FALSE(times.empty());
    EXPECT_GE(span(), 1'000'000) << times.size() << " frames, all within " << span() << " us of the first";
    EXPECT_TRUE(controller->state().playing);
    EXPECT_EQ(controller->hasAudioOutput(), GetParam().audioTrack);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayingWithSoundTest,
    ::testing::Values(SoundCase{"noAudioTrackPlayedAtOnce", [] { return media("squat.mp4"); }, false, true},
                      SoundCase{"noAudioTrackPlayedOnceReady", [] { return media("squat.mp4"); }, false, false},
                      SoundCase{"audioTrackPlayedAtOnce", &clipWithSound, true, true},
                      SoundCase{"audioTrackPlayedOnceReady", &clipWithSound, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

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

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// Volatile: the compiler may not drop an allocation that is freed unused.
void* volatile frameBlock = nullptr;

// A frame-sized block, freed on a decoder's thread, must go back to the system at once: glibc's
// default raises its mmap threshold to the largest block freed, after which such blocks come from
// the arenas and their pages stay resident once freed.
TEST_F(VideoTest, FrameSizedBlocksStayInMappingsOfTheirOwnOnceAPlayerExists) {
    auto controller = controllerOn({VideoSource::Kind::file, media("neck.mp4")});
    awaitTask(controller->initialize());
    // A large block freed: the threshold a default glibc would now use is above 4 MB.
    frameBlock = std::malloc(std::size_t{4} << 20);
    std::free(frameBlock);
    for (const std::size_t size : {std::size_t{512} << 10, std::size_t{1} << 20, std::size_t{3} << 20}) {
        const std::size_t mappedBefore = mallinfo2().hblkhd;
        frameBlock = std::malloc(size);
        const std::size_t mappedWith = mallinfo2().hblkhd;
        std::free(frameBlock);
        EXPECT_GE(mappedWith - mappedBefore, size) << size << " bytes came from an arena";
    }
}
#endif

TEST_F(VideoTest, DisposingWhileInitialisingEndsTheWait) {
    auto controller = controllerOn({VideoSource::Kind::file, media("lunge.mp4")});
    std::optional<bool> ok;
    startDetached(controller->initialize(), [&](Outcome<void> outcome) { ok = outcome.ok(); });
    const auto before = SteadyClock::now();
    controller->dispose();
    // stop() would wait up to a second for the pipeline; the bound leaves room for a loaded machine.
    EXPECT_LT(SteadyClock::now() - before, milliseconds(800)) << "disposing must not wait for the media engine";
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
