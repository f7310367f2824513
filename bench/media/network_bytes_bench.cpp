// Bytes that cross the network for one view of a video the cache does not hold yet, as a ratio of
// the file's size, read from the origin's access log; and the time to the first frame. The players
// streaming from the network while the cache downloads (the cache's players option off) against
// the players reading the cache's download, alternating in one run. Exits nonzero when a view with
// the players on the cache takes more than 1.02x the file, or its first frame comes more than 1.25x
// later than the network player's.
//   kinlo_network_bytes_bench <video URL> <access log> <file size> <label> [views] [seconds]
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kinlo_components/common_widgets/cached_video_player/video_player_service.h"
#include "kinlo_qt/qt_file_cache.h"
#include "kinlo_qt/qt_video_player.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class Done>
void runUntil(Done done, std::chrono::milliseconds guard = std::chrono::milliseconds(60'000)) {
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    bool late = false;
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] { late = true; });
    timeout.start(guard);
    QTimer tick;
    tick.start(20);
    while (!done() && !late) loop.processEvents(QEventLoop::WaitForMoreEvents);
    if (late) throw std::runtime_error("the view did not get there within the guard");
}

void runFor(std::chrono::milliseconds duration) {
    const auto end = Clock::now() + duration;
    runUntil([&] { return Clock::now() >= end; });
}

// Body bytes the origin logged for requests whose URI ends with `tag`.
long long loggedBytes(const QString& log, const std::string& tag) {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the access log");
    long long sum = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        std::istringstream fields(line.toStdString());
        std::string uri;
        long long bytes = 0;
        if (fields >> uri >> bytes && uri.size() >= tag.size() && uri.compare(uri.size() - tag.size(), tag.size(), tag) == 0) {
            sum += bytes;
        }
    }
    return sum;
}

struct View {
    double bytesRatio = 0;
    double firstFrameMs = 0;
};

// One view as the muted looping views get theirs, on a cache of its own, for `seconds`.
View view(bool playersOnCache, const std::string& url, const QString& log, long long size, std::chrono::seconds seconds) {
    QTemporaryDir dir;
    View result;
    {
        kinlo::QtFileCache cache(dir.path(), {.maxAge = std::chrono::hours(24 * 30), .now = {}, .servesPlayers = playersOnCache});
        kinlo::QtVideoControllerFactory factory;
        kinlo::CachedVideoPlayerService service(cache, factory);
        const auto start = Clock::now();
        std::shared_ptr<kinlo::VideoController> controller;
        std::optional<bool> ready;
        kinlo::startDetached(
            [](kinlo::CachedVideoPlayerService& s, std::string u, std::shared_ptr<kinlo::VideoController>& out) -> kinlo::Task<void> {
                kinlo::Task<std::shared_ptr<kinlo::VideoController>> getting = s.getControllerForVideo(u);
                out = co_await std::move(getting);
                kinlo::Task<void> initializing = out->initialize();
                co_await std::move(initializing);
            }(service, url, controller),
            [&](kinlo::Outcome<void> outcome) { ready = outcome.ok(); });
        runUntil([&] { return ready.has_value(); });
        if (!*ready) {
            throw std::runtime_error(std::string("the video did not open with the players ") +
                                     (playersOnCache ? "on the cache: " : "on the network: ") +
                                     (controller ? controller->state().error : std::string("no controller")));
        }
        result.firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        controller->setLooping(true);
        controller->setVolume(0.0);
        controller->play();
        runFor(seconds);
        controller->dispose();
        kinlo::QtVideoController::releaseRetiredPlayers();
    }
    // The origin logs a request when its connection ends.
    runFor(std::chrono::milliseconds(500));
    const std::string tag = url.substr(url.find('?'));
    result.bytesRatio = static_cast<double>(loggedBytes(log, tag)) / static_cast<double>(size);
    return result;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <video URL> <access log> <file size> <label> [views] [seconds]\n", argv[0]);
        return 2;
    }
    const std::string url = argv[1];
    const QString log = QString::fromLocal8Bit(argv[2]);
    const long long size = std::atoll(argv[3]);
    const std::string label = argv[4];
    const int views = argc > 5 ? std::max(2, std::atoi(argv[5])) : 4;
    const std::chrono::seconds seconds(argc > 6 ? std::max(2, std::atoi(argv[6])) : 10);

    std::vector<double> oldBytes, newBytes, oldFrame, newFrame, frameRatios;
    int run = 0;
    for (int i = 0; i < views; ++i) {
        // Alternating which goes first; each view's requests carry a tag of their own.
        View old;
        View ours;
        for (int turn = 0; turn < 2; ++turn) {
            const bool onCache = (turn == 0) == (i % 2 == 0);
            std::string tag = label + "-" + std::to_string(++run);
            std::replace(tag.begin(), tag.end(), ' ', '_');
            const std::string tagged = url + "?view=" + tag;
            (onCache ? ours : old) = view(onCache, tagged, log, size, seconds);
        }
        oldBytes.push_back(old.bytesRatio);
        newBytes.push_back(ours.bytesRatio);
        oldFrame.push_back(old.firstFrameMs);
        newFrame.push_back(ours.firstFrameMs);
        frameRatios.push_back(ours.firstFrameMs / old.firstFrameMs);
        if (std::getenv("KINLO_BENCH_VERBOSE") != nullptr) {
            std::printf("  view %d: before %.2fx %.1f ms, after %.2fx %.1f ms\n", i + 1, old.bytesRatio, old.firstFrameMs,
                        ours.bytesRatio, ours.firstFrameMs);
        }
    }
    const double bytesAfter = median(newBytes);
    const double frameRatio = median(frameRatios);
    std::printf("%s, %lld-byte video viewed %lld s, median of %d views each:\n", label.c_str(), size,
                static_cast<long long>(seconds.count()), views);
    std::printf("  bytes over the network per view: before %.2fx the file, after %.2fx (goal 1.0x, limit 1.02x)\n",
                median(oldBytes), bytesAfter);
    std::printf("  first frame: before %.1f ms, after %.1f ms; after/before %.2fx (limit 1.25x)\n", median(oldFrame),
                median(newFrame), frameRatio);
    return bytesAfter <= 1.02 && frameRatio <= 1.25 ? 0 : 1;
}
