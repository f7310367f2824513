// Opening a cached video to its first frame (cache lookup, controller, load, first frame on the
// sink) against a bare QMediaPlayer + QVideoSink on the same file. Paired and alternating in one
// run; prints the median of the per-pair ratios of wall time and exits nonzero above 1.3. Then
// plays a looping 2 s video through three loop points and compares each loop point (the last frame
// before the wrap to the first after it) with the frame interval: on the video's own timestamps
// placed on the pipeline's clock (limit 1.02x, the worst loop point) and as the frames arrived on the
// UI thread against the median interval between ordinary frames (limit 1.05x, the median); a loop
// point that repeats a frame, shows an empty one, or starts off the clock (a flush's preroll) fails.
#define CPPHTTPLIB_TCP_NODELAY true
#include <httplib.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoSink>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kinlo_components/common_widgets/cached_video_player/video_player_service.h"
#include "kinlo_qt/qt_file_cache.h"
#include "kinlo_qt/qt_video_player.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class Done>
void runUntil(Done done) {
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    bool late = false;
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] { late = true; });
    guard.start(20'000);
    while (!done() && !late) loop.processEvents(QEventLoop::WaitForMoreEvents);
    if (late) throw std::runtime_error("no first frame within 20 s");
}

// Lets deferred deletions and the media engine's teardown finish between samples.
void settle() {
    QTimer pause;
    pause.setSingleShot(true);
    bool done = false;
    QObject::connect(&pause, &QTimer::timeout, [&] { done = true; });
    pause.start(50);
    runUntil([&] { return done; });
}

double cachedOpen(kinlo::CachedVideoPlayerService& service, const std::string& url) {
    const auto start = Clock::now();
    std::shared_ptr<kinlo::VideoController> controller;
    std::optional<bool> ready;
    kinlo::startDetached(
        [](kinlo::CachedVideoPlayerService& s, std::string u, std::shared_ptr<kinlo::VideoController>& out)
            -> kinlo::Task<void> {
            kinlo::Task<std::shared_ptr<kinlo::VideoController>> getting = s.getControllerForVideo(u);
            out = co_await std::move(getting);
            kinlo::Task<void> initializing = out->initialize();
            co_await std::move(initializing);
        }(service, url, controller),
        [&](kinlo::Outcome<void> outcome) { ready = outcome.ok(); });
    runUntil([&] { return ready.has_value(); });
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!*ready) throw std::runtime_error("the cached video did not open");
    controller->dispose();
    return ms;
}

double bareOpen(const QString& file) {
    const auto start = Clock::now();
    auto* player = new QMediaPlayer;
    auto* sink = new QVideoSink(player);
    player->setVideoSink(sink);
    bool frame = false;
    QObject::connect(sink, &QVideoSink::videoFrameChanged, [&](const QVideoFrame& f) { frame = frame || f.isValid(); });
    player->setSource(QUrl::fromLocalFile(file));
    player->play();
    runUntil([&] { return frame; });
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    QObject::disconnect(sink, nullptr, nullptr, nullptr);
    player->stop();
    player->deleteLater();
    return ms;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct LoopPoints {
    // Each loop point on the video's timeline beyond the frames the UI thread skipped, and the
    // frame interval from the timestamps, in ms.
    std::vector<double> timeline;
    double frameInterval = 0;
    // Each loop point as the frames arrived, and the median interval between ordinary frames, in ms.
    std::vector<double> arrival;
    double arrivalInterval = 0;
    int repeated = 0;
    int empty = 0;
    int offTheClock = 0;
};

// Plays `file` looped and muted through three loop points.
LoopPoints loopPoints(const std::string& file) {
    struct Seen {
        bool valid;
        qint64 startUs;
        std::optional<std::chrono::nanoseconds> due;
        Clock::time_point arrived;
    };
    std::vector<Seen> frames;
    auto controller = std::make_shared<kinlo::QtVideoController>(kinlo::VideoSource{kinlo::VideoSource::Kind::file, file},
                                                                 kinlo::VideoPlayerOptions{});
    controller->observeFrames([&](const QVideoFrame& frame, std::optional<std::chrono::nanoseconds> due) {
        frames.push_back({frame.isValid(), frame.startTime(), due, Clock::now()});
    });
    controller->setLooping(true);
    controller->setVolume(0.0);
    controller->play();
    std::optional<bool> ready;
    kinlo::startDetached(controller->initialize(), [&](kinlo::Outcome<void> outcome) { ready = outcome.ok(); });
    const auto wraps = [&] {
        int n = 0;
        for (std::size_t i = 1; i < frames.size(); ++i) n += frames[i].startUs < frames[i - 1].startUs ? 1 : 0;
        return n;
    };
    runUntil([&] { return (ready.has_value() && !*ready) || (wraps() >= 3 && frames.back().startUs > frames.front().startUs); });
    controller->dispose();

    LoopPoints points;
    if (frames.empty()) return points;
    const qint64 origin = frames.front().startUs;
    qint64 last = origin;
    for (const Seen& f : frames) last = std::max(last, f.startUs);
    std::vector<double> steps, arrivals;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const Seen& a = frames[i - 1];
        const Seen& b = frames[i];
        points.empty += b.valid ? 0 : 1;
        points.repeated += b.startUs == a.startUs ? 1 : 0;
        const double arrivedMs = std::chrono::duration<double, std::milli>(b.arrived - a.arrived).count();
        if (b.startUs > a.startUs) {
            steps.push_back((b.startUs - a.startUs) / 1000.0);
            if (b.due && a.due) arrivals.push_back(arrivedMs);
            continue;
        }
        if (b.startUs == a.startUs) continue;
        points.arrival.push_back(arrivedMs);
        if (!a.due || !b.due) {
            ++points.offTheClock;
            continue;
        }
        const double gapMs = std::chrono::duration<double, std::milli>(*b.due - *a.due).count();
        points.timeline.push_back(gapMs - (last - a.startUs) / 1000.0 - (b.startUs - origin) / 1000.0);
    }
    points.frameInterval = median(steps);
    points.arrivalInterval = median(arrivals);
    return points;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(4, std::atoi(argv[1])) : 20;

    // The demo video is put into a fresh cache the way the module gets it: downloaded once.
    httplib::Server server;
    server.set_tcp_nodelay(true);
    server.set_mount_point("/media", KINLO_DEMO_MEDIA_DIR);
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/media/squat.mp4";

    QTemporaryDir dir;
    kinlo::QtFileCache cache(dir.path());
    kinlo::QtVideoControllerFactory factory;
    kinlo::CachedVideoPlayerService service(cache, factory);
    std::optional<std::optional<kinlo::CachedFile>> stored;
    cache.fetchWith(url, [&](std::optional<kinlo::CachedFile> file, std::string) { stored = file; });
    runUntil([&] { return stored.has_value(); });
    while (!server.is_running()) std::this_thread::yield();
    server.stop();
    serving.join();
    if (!*stored) {
        std::fprintf(stderr, "could not put the video into the cache\n");
        return 2;
    }
    const QString file = QString::fromStdString((*stored)->path);

    // One warm-up of each: the first player loads the media engine's plugins.
    bareOpen(file);
    settle();
    cachedOpen(service, url);
    settle();

    std::vector<double> ours, bare, ratios;
    for (int i = 0; i < pairs; ++i) {
        double a = 0, b = 0;
        if (i % 2 == 0) {
            a = cachedOpen(service, url);
            settle();
            b = bareOpen(file);
        } else {
            b = bareOpen(file);
            settle();
            a = cachedOpen(service, url);
        }
        settle();
        ours.push_back(a);
        bare.push_back(b);
        ratios.push_back(a / b);
    }
    const double ratio = median(ratios);
    std::printf("first frame of a cached video: %.1f ms median, bare QMediaPlayer + QVideoSink: %.1f ms median\n",
                median(ours), median(bare));
    std::printf("median ratio over %d alternating pairs: %.2fx (limit 1.3x)\n", pairs, ratio);
    settle();
    const LoopPoints loops = loopPoints(std::string(KINLO_DEMO_MEDIA_DIR) + "/plank.mp4");
    if (loops.arrival.size() < 3 || loops.frameInterval <= 0 || loops.arrivalInterval <= 0) {
        std::fprintf(stderr, "the looping video did not go round three times\n");
        return 2;
    }
    bool seamless = loops.repeated == 0 && loops.empty == 0 && loops.offTheClock == 0;
    if (!loops.timeline.empty()) {
        const double worst = *std::max_element(loops.timeline.begin(), loops.timeline.end());
        const double least = *std::min_element(loops.timeline.begin(), loops.timeline.end());
        std::printf("loop points of a looping 2 s video on its own timestamps: %.1f to %.1f ms, frame interval %.1f ms: "
                    "%.2fx worst (limit 1.02x), %.2fx least\n",
                    least, worst, loops.frameInterval, worst / loops.frameInterval, least / loops.frameInterval);
        seamless = seamless && worst / loops.frameInterval <= 1.02 && least / loops.frameInterval >= 0.98;
    }
    const double arrived = median(loops.arrival);
    std::printf("loop points as they arrived: %.1f ms median, ordinary frames %.1f ms: %.2fx (limit 1.05x)\n", arrived,
                loops.arrivalInterval, arrived / loops.arrivalInterval);
    std::printf("at %zu loop points: %d repeated frames, %d empty frames, %d first frames off the clock (a flush's preroll)\n",
                loops.arrival.size(), loops.repeated, loops.empty, loops.offTheClock);
    seamless = seamless && arrived / loops.arrivalInterval <= 1.05;
    return ratio <= 1.3 && seamless ? 0 : 1;
}
