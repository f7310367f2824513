// Opening a cached video to its first frame (cache lookup, controller, load, first frame on the
// sink) against a bare QMediaPlayer + QVideoSink on the same file. Paired and alternating in one
// run; prints the median of the per-pair ratios of wall time and exits nonzero above 1.3. Then
// prints, as a figure with no limit, the wall time of a looping video's loop points (the last frame
// before the wrap to the first after it).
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

// Plays `file` looped and muted through two loop points; the gaps at them, in ms.
std::vector<double> loopGaps(const std::string& file) {
    struct Seen {
        qint64 startUs;
        Clock::time_point arrived;
    };
    std::vector<Seen> frames;
    auto controller = std::make_shared<kinlo::QtVideoController>(kinlo::VideoSource{kinlo::VideoSource::Kind::file, file},
                                                                 kinlo::VideoPlayerOptions{});
    controller->observeFrames([&](const QVideoFrame& frame) {
        if (frame.isValid()) frames.push_back({frame.startTime(), Clock::now()});
    });
    controller->setLooping(true);
    controller->setVolume(0.0);
    controller->play();
    std::optional<bool> ready;
    kinlo::startDetached(controller->initialize(), [&](kinlo::Outcome<void> outcome) { ready = outcome.ok(); });
    std::vector<double> gaps;
    runUntil([&] {
        gaps.clear();
        for (std::size_t i = 1; i < frames.size(); ++i) {
            if (frames[i].startUs < frames[i - 1].startUs)
                gaps.push_back(std::chrono::duration<double, std::milli>(frames[i].arrived - frames[i - 1].arrived).count());
        }
        return (ready.has_value() && !*ready) || gaps.size() >= 2;
    });
    controller->dispose();
    return gaps;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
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
    const std::vector<double> gaps = loopGaps(std::string(KINLO_DEMO_MEDIA_DIR) + "/plank.mp4");
    if (gaps.size() >= 2) {
        std::printf("loop point gaps of a looping 2 s video: %.1f ms and %.1f ms (frame interval 41.7 ms)\n", gaps[0], gaps[1]);
    }
    return ratio <= 1.3 ? 0 : 1;
}
