// The next prescription opened from the preview: from the tap on "Next prescription" to the first
// frame the window swapped showing a picture of the next video that no sink held at the tap (the
// preview's picture of the same video does not count), on the real clock. The videos come over one
// 2 MB/s link from loopback. Four kinds of sample, alternating in one run, each in a fresh module with
// a fresh cache (the module remembers what it found for a URL):
//   prefetch        the short next video; the first exercise plays until the prefetch (the finished
//                   prescription fetching the next video into the file cache) is done
//   empty cache     the same with the cache kept empty for that video
//   slow, prefetch  a long next video, more than the link fetches while the first exercise plays for
//                   kSlowDwell: what a user on a slow network sees
//   slow, empty     the same long video with the cache kept empty for it
// Prints the medians, the ratio of prefetch to empty cache for each video (target for the short one:
// under half), and per sample when the page's sink had a frame, the longest the UI thread went
// without its event loop and of that the longest spent deleting objects left for deletion.
//   xvfb-run -a build/main/bench/prescriptions/kinlo_next_prescription_bench [rounds [video [long video]]]
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "prescription_bench_support.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace {

using namespace kinlo;
using namespace kinlo::bench;

// How long the first exercise plays in the slow kinds before it ends.
constexpr std::chrono::milliseconds kSlowDwell = 3000ms;
constexpr double kRate = 2'000'000;

enum class Kind { prefetch, emptyCache, slowPrefetch, slowEmpty };
constexpr Kind kKinds[] = {Kind::prefetch, Kind::emptyCache, Kind::slowPrefetch, Kind::slowEmpty};

const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::prefetch:
            return "prefetch";
        case Kind::emptyCache:
            return "empty cache";
        case Kind::slowPrefetch:
            return "slow, prefetch";
        case Kind::slowEmpty:
            return "slow, empty";
    }
    return "";
}

bool prefetches(Kind kind) { return kind == Kind::prefetch || kind == Kind::slowPrefetch; }
bool slow(Kind kind) { return kind == Kind::slowPrefetch || kind == Kind::slowEmpty; }

struct Sample {
    double toFrame = 0;
    double toSink = 0;
    double toPage = 0;
    double stall = 0;
    double deletion = 0;
    double prefetch = 0;
    // Whether the next video was whole in the cache at the tap.
    bool cachedAtTap = false;
    // Requests for the next video after the tap.
    int requestsAfter = 0;
    int keptOut = 0;
};

Sample nextFromPreview(MediaFolderServer& server, const std::string& video, Kind kind) {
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

    screens.cache.blockMatching = !prefetches(kind);
    Sample sample;
    const auto opened = Clock::now();
    screens.module.stack().push(routes::prescription(1, 0));
    screens.firstFrameOf("First");
    if (kind == Kind::prefetch) {
        runUntil([&] { return screens.cache.fetched(nextUrl); }, 60s, "the prefetch");
        sample.prefetch = msBetween(opened, Clock::now());
    } else if (slow(kind)) {
        const auto until = opened + kSlowDwell;
        runUntil([&] { return Clock::now() >= until; }, kSlowDwell + 5s, "the dwell");
    }
    // The end of the first exercise (skip forward ends it the same way) opens the preview.
    screens.content("First")->tapNext();
    runUntil([&] { return screens.shown("previewNextButton") != nullptr; }, 10s, "the preview");
    // The preview's own player gets going before the tap, as a user's would.
    settle(300ms);
    screens.cache.blockMatching = false;
    sample.cachedAtTap = screens.cache.fetched(nextUrl);
    const int before = server.slowRequests;
    DrawnFrame drawn(screens.harness->view(), [&]() -> QVideoSink* {
        PrescriptionContentModel* model = screens.content("Second");
        return model != nullptr ? model->videoSink() : nullptr;
    });
    drawn.arm();
    const auto tapped = Clock::now();
    if (!screens.harness->tap(screens.shown("previewNextButton"))) throw std::runtime_error("could not tap next");
    sample.toSink = msBetween(tapped, screens.firstFrameOf("Second", 60s));
    sample.toPage = msBetween(tapped, screens.pageShown);
    sample.stall = screens.longestStall;
    sample.deletion = screens.longestDeletion;
    runUntil([&] { return drawn.drawn().has_value(); }, 60s, "the first drawn frame of the next video");
    sample.toFrame = msBetween(tapped, *drawn.drawn());
    sample.requestsAfter = server.slowRequests - before;
    sample.keptOut = screens.cache.refused;
    screens.leave();
    settle(300ms);
    return sample;
}

double megabytes(const std::string& video) {
    return static_cast<double>(std::filesystem::file_size(std::string(KINLO_DEMO_MEDIA) + "/" + video)) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    kinlo::testing::ViewHarness::ensureApp();
    const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 8;
    const std::string video = argc > 2 ? argv[2] : "bridge.mp4";
    const std::string longVideo = argc > 3 ? argv[3] : "long-bridge.mp4";
    try {
        // One link for every download, as a slow network has.
        MediaFolderServer server(KINLO_DEMO_MEDIA, kRate, MediaFolderServer::Link::shared);
        const auto videoOf = [&](Kind kind) { return slow(kind) ? longVideo : video; };
        // Warm-up: the QML of every page and the media engine loaded once.
        nextFromPreview(server, video, Kind::prefetch);

        std::map<Kind, std::vector<double>> frames;
        std::map<Kind, int> cachedAtTap;
        std::vector<double> prefetches, ratios, slowRatios;
        for (int i = 0; i < rounds; ++i) {
            std::map<Kind, Sample> got;
            // Each kind takes each place in the order in turn.
            for (int k = 0; k < 4; ++k) {
                const Kind kind = kKinds[(i + k) % 4];
                got[kind] = nextFromPreview(server, videoOf(kind), kind);
            }
            std::printf("round %d:\n", i + 1);
            for (Kind kind : kKinds) {
                const Sample& s = got[kind];
                frames[kind].push_back(s.toFrame);
                if (s.cachedAtTap) ++cachedAtTap[kind];
                std::printf("  %-14s %.1f ms drawn (page at %.1f ms, its sink's first frame at %.1f ms, longest UI "
                            "stall %.1f ms, longest deletion %.1f ms, %s at the tap, %d requests after it, %d "
                            "fetches kept out)\n",
                            nameOf(kind), s.toFrame, s.toPage, s.toSink, s.stall, s.deletion,
                            s.cachedAtTap ? "in the cache" : "not in the cache", s.requestsAfter, s.keptOut);
            }
            std::fflush(stdout);
            prefetches.push_back(got[Kind::prefetch].prefetch);
            ratios.push_back(got[Kind::prefetch].toFrame / got[Kind::emptyCache].toFrame);
            slowRatios.push_back(got[Kind::slowPrefetch].toFrame / got[Kind::slowEmpty].toFrame);
        }
        std::printf("next video %s (%.1f MB) at 2 MB/s, in the cache %.0f ms (median) after the first page opened; "
                    "long video %s (%.1f MB) after %lld ms of the first exercise\n",
                    video.c_str(), megabytes(video), median(prefetches), longVideo.c_str(), megabytes(longVideo),
                    static_cast<long long>(kSlowDwell.count()));
        std::printf("tap on next to the first drawn frame of the next video, medians over %d alternating rounds:\n",
                    rounds);
        for (Kind kind : kKinds)
            std::printf("  %-14s %.1f ms (in the cache at the tap in %d of %d)\n", nameOf(kind),
                        median(frames[kind]), cachedAtTap[kind], rounds);
        std::printf("median ratio of prefetch to empty cache: %.2fx (target under 0.5x); slow network: %.2fx\n",
                    median(ratios), median(slowRatios));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 0;
}
