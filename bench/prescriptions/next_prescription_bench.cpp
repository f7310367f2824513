// The next prescription opened from the preview: from the tap on "Next prescription" to the first
// video frame on the next page's sink, the next video served at 2 MB/s from loopback. With the
// prefetch (the finished prescription fetched the next video into the file cache while it played)
// against the same with the cache kept empty for that video. Every sample runs in a fresh module
// with a fresh cache (the module remembers what it found for a URL); the two kinds alternate in one
// run. Prints the medians and the ratio (target: under half), and per sample the longest the UI thread
// spent deleting objects left for deletion (the finished page's and the preview's media among them).
//   xvfb-run -a build/main/bench/prescriptions/kinlo_next_prescription_bench [pairs [video]]
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>

#include "prescription_bench_support.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace {

using namespace kinlo;
using namespace kinlo::bench;

struct Sample {
    double toFrame = 0;
    double toPage = 0;
    double stall = 0;
    double deletion = 0;
    double prefetch = 0;
    // Requests for the next video after the tap.
    int requestsAfter = 0;
    int keptOut = 0;
};

Sample nextFromPreview(MediaFolderServer& server, const std::string& video, bool prefetch) {
    const std::string firstUrl = server.url("/files/neck.mp4");
    const std::string nextUrl = server.url("/slow/" + video);
    Screens screens("/slow/");
    store(screens.cache, firstUrl);
    Json first = kinlo::testing::prescribed(1, "First", 30, "neck");
    first["exercise_video"] = firstUrl;
    Json second = kinlo::testing::prescribed(2, "Second", 30, "bridge");
    second["exercise_video"] = nextUrl;
    screens.serve(Json::array({kinlo::testing::segment(1, "Everything", Json::array({first, second}))}));
    screens.open(routes::prescriptions());
    runUntil([&] { return screens.shown("prescriptionsContent") != nullptr; }, 10s, "the list");

    screens.cache.blockMatching = !prefetch;
    Sample sample;
    const auto opened = Clock::now();
    screens.module.stack().push(routes::prescription(1, 0));
    screens.firstFrameOf("First");
    if (prefetch) {
        runUntil([&] { return screens.cache.fetched(nextUrl); }, 60s, "the prefetch");
        sample.prefetch = msBetween(opened, Clock::now());
    }
    // The end of the first exercise (skip forward ends it the same way) opens the preview.
    screens.content("First")->tapNext();
    runUntil([&] { return screens.shown("previewNextButton") != nullptr; }, 10s, "the preview");
    // The preview's own player gets going before the tap, as a user's would.
    settle(300ms);
    screens.cache.blockMatching = false;
    const int before = server.slowRequests;
    const auto tapped = Clock::now();
    if (!screens.harness->tap(screens.shown("previewNextButton"))) throw std::runtime_error("could not tap next");
    sample.toFrame = msBetween(tapped, screens.firstFrameOf("Second", 60s));
    sample.toPage = msBetween(tapped, screens.pageShown);
    sample.stall = screens.longestStall;
    sample.deletion = screens.longestDeletion;
    sample.requestsAfter = server.slowRequests - before;
    sample.keptOut = screens.cache.refused;
    screens.leave();
    settle(300ms);
    return sample;
}

}  // namespace

int main(int argc, char** argv) {
    kinlo::testing::ViewHarness::ensureApp();
    const int pairs = argc > 1 ? std::max(2, std::atoi(argv[1])) : 8;
    const std::string video = argc > 2 ? argv[2] : "bridge.mp4";
    try {
        MediaFolderServer server(KINLO_DEMO_MEDIA, 2'000'000);
        // Warm-up: the QML of every page and the media engine loaded once.
        nextFromPreview(server, video, true);

        std::vector<double> with, without, prefetches, ratios;
        for (int i = 0; i < pairs; ++i) {
            Sample a, b;
            if (i % 2 == 0) {
                a = nextFromPreview(server, video, true);
                b = nextFromPreview(server, video, false);
            } else {
                b = nextFromPreview(server, video, false);
                a = nextFromPreview(server, video, true);
            }
            with.push_back(a.toFrame);
            prefetches.push_back(a.prefetch);
            without.push_back(b.toFrame);
            ratios.push_back(a.toFrame / b.toFrame);
            std::printf("pair %d: with prefetch %.1f ms (page shown at %.1f ms, longest UI stall %.1f ms, longest deletion "
                        "%.1f ms, %d requests after the tap), empty cache %.1f ms (page %.1f ms, stall %.1f ms, deletion "
                        "%.1f ms, %d requests after the tap, %d fetches kept out)\n",
                        i + 1, a.toFrame, a.toPage, a.stall, a.deletion, a.requestsAfter, b.toFrame, b.toPage, b.stall,
                        b.deletion, b.requestsAfter, b.keptOut);
        }
        std::printf("next video: %s at 2 MB/s, in the cache %.0f ms (median) after the first page opened\n",
                    video.c_str(), median(prefetches));
        std::printf("tap on next to the next page's first frame: with the prefetch %.1f ms median, empty cache %.1f ms median\n",
                    median(with), median(without));
        std::printf("median ratio over %d alternating pairs: %.2fx (target under 0.5x)\n", pairs, median(ratios));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 0;
}
