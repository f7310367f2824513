// Opening a prescription whose video is cached, from the list to the first video frame on the page's
// VideoOutput sink (exercise request, cache lookup, player, first decoded frame), against a bare
// QMediaPlayer + QVideoSink opening the same local file. Paired and alternating in one run; prints the
// medians and the median of the per-pair ratios (target: within 1.2x).
//   xvfb-run -a build/main/bench/prescriptions/kinlo_prescription_first_frame_bench [pairs]
#include <QtQml/qqmlextensionplugin.h>

#include <QMediaPlayer>

#include <cstdio>
#include <cstdlib>

#include "prescription_bench_support.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace {

using namespace kinlo;
using namespace kinlo::bench;

// How long stopping and deleting the bare player held the UI thread, and the longest stall while a
// prescription page was left, in ms.
std::vector<double> bareStop, pageLeave;

double bareOpen(const QString& file) {
    const auto start = Clock::now();
    auto* player = new QMediaPlayer;
    auto* sink = new QVideoSink(player);
    player->setVideoSink(sink);
    std::optional<Clock::time_point> frame;
    QObject::connect(sink, &QVideoSink::videoFrameChanged, [&](const QVideoFrame& f) {
        if (!frame && f.isValid()) frame = Clock::now();
    });
    player->setSource(QUrl::fromLocalFile(file));
    player->play();
    runUntil([&] { return frame.has_value(); }, 20s, "the bare player's first frame");
    QObject::disconnect(sink, nullptr, nullptr, nullptr);
    const auto stopping = Clock::now();
    player->stop();
    delete player;
    bareStop.push_back(msBetween(stopping, Clock::now()));
    return msBetween(start, *frame);
}

// The part of the open spent until the player page showed.
std::vector<double> toPage;

double prescriptionOpen(Screens& screens) {
    const auto start = Clock::now();
    screens.module.stack().push(routes::prescription(1, 0));
    const auto frame = screens.firstFrameOf("Bridge");
    toPage.push_back(msBetween(start, screens.pageShown));
    screens.leave();
    pageLeave.push_back(screens.leaveStall);
    return msBetween(start, frame);
}

}  // namespace

int main(int argc, char** argv) {
    kinlo::testing::ViewHarness::ensureApp();
    const int pairs = argc > 1 ? std::max(4, std::atoi(argv[1])) : 20;
    try {
        MediaFolderServer server(KINLO_DEMO_MEDIA, 2'000'000);
        Screens screens;
        const std::string url = server.url("/files/bridge.mp4");
        const QString file = QString::fromStdString(store(screens.cache, url).path);

        Json exercise = kinlo::testing::prescribed(1, "Bridge", 30, "bridge");
        exercise["exercise_video"] = url;
        screens.serve(Json::array({kinlo::testing::segment(1, "Everything", Json::array({exercise}))}));
        screens.open(routes::prescriptions());
        runUntil([&] { return screens.shown("prescriptionsContent") != nullptr; }, 10s, "the list");

        // One warm-up of each: the first player loads the media engine's plugins, the first page its QML.
        bareOpen(file);
        settle();
        prescriptionOpen(screens);
        toPage.clear();
        bareStop.clear();
        pageLeave.clear();

        std::vector<double> ours, bare, ratios;
        for (int i = 0; i < pairs; ++i) {
            double a = 0, b = 0;
            if (i % 2 == 0) {
                a = prescriptionOpen(screens);
                b = bareOpen(file);
            } else {
                b = bareOpen(file);
                settle(200ms);
                a = prescriptionOpen(screens);
            }
            settle(200ms);
            ours.push_back(a);
            bare.push_back(b);
            ratios.push_back(a / b);
        }
        std::printf("prescription with a cached video, open to first frame on its sink: %.1f ms median (%.1f..%.1f)\n",
                    median(ours), *std::min_element(ours.begin(), ours.end()), *std::max_element(ours.begin(), ours.end()));
        std::printf("  of which until the player page showed: %.1f ms median\n", median(toPage));
        std::printf("bare QMediaPlayer + QVideoSink on the same file: %.1f ms median (%.1f..%.1f)\n", median(bare),
                    *std::min_element(bare.begin(), bare.end()), *std::max_element(bare.begin(), bare.end()));
        std::printf("median ratio over %d alternating pairs: %.2fx (target 1.2x)\n", pairs, median(ratios));
        std::printf("leaving a playing video: bare stop and delete %.1f ms median, longest UI stall while a page is left "
                    "%.1f ms median (max %.1f)\n",
                    median(bareStop), median(pageLeave), *std::max_element(pageLeave.begin(), pageLeave.end()));
        if (screens.lateWatches > 0) std::printf("(%d samples caught the frame late)\n", screens.lateWatches);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 0;
}
