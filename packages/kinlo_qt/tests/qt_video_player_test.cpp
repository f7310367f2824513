#include <QCoreApplication>
#include "media_server.h"
#include "timing.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <qpa/qwindowsysteminterface.h>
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

// Runs the event loop for a while, whatever happens meanwhile (a paused video posts nothing).
void runFor(milliseconds duration) {
    bool over = false;
    QTimer::singleShot(duration, [&] { over = true; });
    runEventLoopUntil([&] { return over; });
}

// The platform's own path: the application's state changes and its signal is emitted before this returns.
void setApplicationState(Qt::ApplicationState state) {
    QWindowSystemInterface::handleApplicationStateChanged<QWindowSystemInterface::SynchronousDelivery>(state);
}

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
        // A loaded machine drops late frames (the clip's next key frame is 1 s in), so the first one
        // shown may come a few frames late, and the last one a few frames early.
        EXPECT_GE(frames[i].startUs, origin) << "loop " << wraps;
        EXPECT_LT(frames[i].startUs - origin, 250'000) << "loop " << wraps << " starts at the clip's first frame";
        EXPECT_GE(frames[i - 1].startUs - origin, durationUs - 250'000) << "loop " << wraps << " played to the end";
    }
    EXPECT_GE(wraps, 2);
}

// Seamless loops, read on the frames' own timestamps placed on the pipeline's clock (the instant
// each was due to show), so a loaded machine or valgrind changes nothing. The clips run at 24
// frames a second.
constexpr qint64 kFrameIntervalUs = 1'000'000 / 24;

struct TimedFrame {
    bool valid;
    qint64 startUs;
    std::optional<std::chrono::nanoseconds> due;
};

struct SeamCase {
    const char* name;
    bool withSound;
    bool fromTheLoopbackServer;
    double volume;
};

void PrintTo(const SeamCase& c, std::ostream* os) { *os << c.name; }

class SeamlessLoopTest : public VideoTest, public ::testing::WithParamInterface<SeamCase> {
protected:
    std::shared_ptr<QtVideoController> looping(const MediaServer& server) {
        const std::string clip = makeClip(GetParam().withSound);
        const VideoSource source =
            GetParam().fromTheLoopbackServer
                ? VideoSource{VideoSource::Kind::network,
                              server.url("/files/" + QFileInfo(QString::fromStdString(clip)).fileName().toStdString())}
                : VideoSource{VideoSource::Kind::file, clip};
        auto controller = std::make_shared<QtVideoController>(source, VideoPlayerOptions{});
        controller->observeFrames([this](const QVideoFrame& frame, std::optional<std::chrono::nanoseconds> due) {
            timed.push_back({frame.isValid(), frame.startTime(), due});
        });
        controller->setLooping(true);
        controller->setVolume(GetParam().volume);
        controller->play();
        return controller;
    }
    int wraps() const {
        int n = 0;
        for (std::size_t i = 1; i < timed.size(); ++i) n += timed[i].startUs < timed[i - 1].startUs ? 1 : 0;
        return n;
    }

    std::vector<TimedFrame> timed;
};

// Each loop's first frame follows the loop's last one frame interval later, as any two frames
// do: no frame shown twice, none empty, no wait at the loop point, and the last frame not cut
// short by the next loop's first.
TEST_P(SeamlessLoopTest, EachLoopsFirstFrameFollowsTheLastByOneFrameInterval) {
    MediaServer server(QFileInfo(QString::fromStdString(makeClip(GetParam().withSound))).absolutePath().toStdString());
    auto controller = looping(server);
    awaitTask(controller->initialize());
    runEventLoopUntil([&] { return wraps() >= 3 && timed.size() > 3 && timed.back().startUs > timed.front().startUs; },
                      std::chrono::seconds(60));
    EXPECT_EQ(controller->loads(), 1) << "a loop must not reload the source";
    EXPECT_TRUE(controller->state().playing);
    if (GetParam().volume > 0.0) {
        EXPECT_GT(controller->audioBuffersPlayed(), 0) << "the sound plays along";
    }

    const qint64 origin = timed.front().startUs;
    qint64 lastUs = origin;
    for (const TimedFrame& f : timed) lastUs = std::max(lastUs, f.startUs);
    int seams = 0;
    for (std::size_t i = 1; i < timed.size(); ++i) {
        const TimedFrame& before = timed[i - 1];
        const TimedFrame& after = timed[i];
        ASSERT_TRUE(after.valid) << "an empty frame blanks the picture at frame " << i;
        EXPECT_NE(after.startUs, before.startUs) << "frame " << i << " shows the same picture again";
        if (after.startUs > before.startUs) continue;
        ++seams;
        ASSERT_TRUE(before.due && after.due) << "loop " << seams << " starts with a frame off the playback's clock: "
                                             << "the preroll of a flush, shown as soon as it was decoded";
        // A busy UI thread may have skipped a frame on either side: those are counted out.
        const qint64 gapUs = std::chrono::duration_cast<std::chrono::microseconds>(*after.due - *before.due).count();
        const qint64 seamUs = gapUs - (lastUs - before.startUs) - (after.startUs - origin);
        EXPECT_NEAR(static_cast<double>(seamUs), static_cast<double>(kFrameIntervalUs), 1000.0)
            << "loop " << seams << ": from " << before.startUs - origin << " us to " << after.startUs - origin
            << " us took " << gapUs << " us on the playback's clock";
    }
    EXPECT_GE(seams, 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, SeamlessLoopTest,
                         ::testing::Values(SeamCase{"mutedFromAFile", false, false, 0.0},
                                           SeamCase{"withItsSoundFromAFile", true, false, 1.0},
                                           SeamCase{"mutedFromTheLoopbackServer", false, true, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Looping switched off while it plays: the video plays to its end once more and stops there on
// its last frame, without going round again.
TEST_F(VideoTest, LoopingSwitchedOffStopsAtTheEnd) {
    auto controller = controllerOn({VideoSource::Kind::file, makeClip(false)});
    controller->setLooping(true);
    controller->setVolume(0.0);
    controller->play();
    awaitTask(controller->initialize());
    runEventLoopUntil([&] { return controller->state().position >= milliseconds(500); });
    controller->setLooping(false);
    runEventLoopUntil([&] { return !controller->state().playing; }, std::chrono::seconds(30));
    const qint64 origin = frames.front().startUs;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_GT(frames[i].startUs, frames[i - 1].startUs) << "it went round again at frame " << i;
    }
    EXPECT_GE(frames.back().startUs - origin, 3'000'000 - 2 * kFrameIntervalUs) << "it stopped before the end";
    const std::size_t shown = frames.size();
    runFor(milliseconds(300));
    EXPECT_FALSE(controller->state().playing);
    EXPECT_EQ(frames.size(), shown) << "frames came after it stopped";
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

// A clip with an AAC track, not muted, is heard: its sound reaches the audio sink (the sound
// server's, or one keeping time without a device) while the picture moves on. 44.1 kHz AAC comes
// in buffers of 1024 samples, so a fifth of a second is about 9 of them.
enum class Served { fromAFile, fromTheLoopbackServer };

struct AudibleCase {
    const char* name;
    Served served;
};

void PrintTo(const AudibleCase& c, std::ostream* os) { *os << c.name; }

class AudibleTest : public VideoTest, public ::testing::WithParamInterface<AudibleCase> {};

TEST_P(AudibleTest, TheSoundTrackReachesTheAudioSink) {
    const std::string clip = clipWithSound();
    MediaServer server(QFileInfo(QString::fromStdString(clip)).absolutePath().toStdString());
    const VideoSource source = GetParam().served == Served::fromAFile
                                   ? VideoSource{VideoSource::Kind::file, clip}
                                   : VideoSource{VideoSource::Kind::network, server.url("/files/with_sound.mp4")};
    auto controller = controllerOn(source);
    controller->play();
    awaitTask(controller->initialize());
    runEventLoopUntil([&] { return controller->audioBuffersPlayed() >= 20; }, std::chrono::seconds(10));
    EXPECT_TRUE(controller->hasAudioOutput());
    EXPECT_TRUE(controller->state().playing);
    const std::size_t seen = frames.size();
    runEventLoopUntil([&] { return frames.size() >= seen + 5; });
}

INSTANTIATE_TEST_SUITE_P(Cases, AudibleTest,
                         ::testing::Values(AudibleCase{"fromAFile", Served::fromAFile},
                                           AudibleCase{"fromTheLoopbackServer", Served::fromTheLoopbackServer}),
                         [](const auto& info) { return std::string(info.param.name); });

// The exercise players mute their videos right after making them: no sound is decoded for a muted
// video, and turning it up later brings the sound in where the picture was, not from the start.
TEST_F(VideoTest, AMutedVideoTurnedUpIsHeardFromWhereItWas) {
    auto controller = controllerOn({VideoSource::Kind::file, clipWithSound()});
    std::optional<bool> ready;
    startDetached(controller->initialize(), [&](Outcome<void> outcome) { ready = outcome.ok(); });
    controller->setVolume(0.0);
    controller->play();
    runEventLoopUntil([&] { return ready.has_value(); });
    ASSERT_TRUE(*ready);
    runFor(milliseconds(700));
    EXPECT_EQ(controller->audioBuffersPlayed(), 0);
    EXPECT_FALSE(controller->hasAudioOutput());
    const qint64 originUs = frames.front().startUs;
    const qint64 shownUs = frames.back().startUs;
    ASSERT_GT(shownUs - originUs, 300'000) << "the picture moved on while muted";

    frames.clear();
    controller->setVolume(0.8);
    runEventLoopUntil([&] { return controller->audioBuffersPlayed() >= 9 && !frames.empty(); }, std::chrono::seconds(10));
    EXPECT_TRUE(controller->hasAudioOutput());
    EXPECT_TRUE(controller->state().playing);
    EXPECT_EQ(controller->state().volume, 0.8);
    EXPECT_GE(frames.front().startUs, shownUs - 50'000) << "the picture went back to " << frames.front().startUs - originUs
                                                         << " us after being at " << shownUs - originUs << " us";
}

// Without background playback, leaving the foreground stops the video where it is: its position
// stands still, and coming back changes nothing until play() is called.
struct BackgroundCase {
    const char* name;
    bool allowBackgroundPlayback;
};

void PrintTo(const BackgroundCase& c, std::ostream* os) { *os << c.name; }

class BackgroundTest : public VideoTest, public ::testing::WithParamInterface<BackgroundCase> {
protected:
    BackgroundTest() : _initial(QGuiApplication::applicationState()) {}
    ~BackgroundTest() override { setApplicationState(_initial); }

private:
    Qt::ApplicationState _initial;
};

TEST_P(BackgroundTest, TheForegroundDecidesWhetherTheVideoRuns) {
    setApplicationState(Qt::ApplicationActive);
    auto controller = std::make_shared<QtVideoController>(
        VideoSource{VideoSource::Kind::file, makeClip(false)},
        VideoPlayerOptions{.mixWithOthers = true, .allowBackgroundPlayback = GetParam().allowBackgroundPlayback});
    controller->setLooping(true);
    controller->setVolume(0.0);
    controller->play();
    awaitTask(controller->initialize());
    runEventLoopUntil([&] { return controller->state().position >= milliseconds(300); });

    for (const Qt::ApplicationState state : {Qt::ApplicationInactive, Qt::ApplicationSuspended}) setApplicationState(state);
    const milliseconds left = controller->state().position;
    runFor(milliseconds(500));
    if (GetParam().allowBackgroundPlayback) {
        EXPECT_TRUE(controller->state().playing);
        EXPECT_GE(controller->state().position, left + milliseconds(300)) << "it plays on in the background";
        return;
    }
    EXPECT_FALSE(controller->state().playing);
    EXPECT_LE(controller->state().position - left, milliseconds(50)) << "the clock ran on in the background";

    setApplicationState(Qt::ApplicationActive);
    runFor(milliseconds(300));
    EXPECT_FALSE(controller->state().playing) << "back in front it waits for play()";
    EXPECT_LE(controller->state().position - left, milliseconds(50));

    controller->play();
    EXPECT_TRUE(controller->state().playing);
    runEventLoopUntil([&] { return controller->state().position >= left + milliseconds(300); });
}

INSTANTIATE_TEST_SUITE_P(Cases, BackgroundTest,
                         ::testing::Values(BackgroundCase{"withoutBackgroundPlayback", false},
                                           BackgroundCase{"withBackgroundPlayback", true}),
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
    if (timingsChecked()) {
        EXPECT_LT(SteadyClock::now() - before, milliseconds(800)) << "disposing must not wait for the media engine";
    }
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
