// A workout session's move change: from the forward arrow on the coming-up screen to the first frame
// the window swapped showing a picture on the exercise screen's video that no sink held at the tap,
// on the real clock, for move 1 (after a phase screen and a coming-up screen) and move 2 (after a
// coming-up screen only). The moves' videos come over one 2 MB/s link from loopback. Three kinds of
// session, each with the short demo clips and with long clips (about 12 MB, more than the link
// fetches in a move's dwell: what a user on a slow network sees), alternating in one run, each
// sample a fresh module with a fresh cache:
//   prefetch     the session downloads each coming video while its phase and coming-up screens show
//   empty cache  the same with the cache kept empty for the videos until the arrow is tapped
//   pre-cached   the videos were in the cache before the session began
// The phase screen is left after 1 s and each coming-up screen after 2 s (a user tapping on; the
// countdowns would give 5 s each); each exercise plays 0.5 s. Prints the medians, prefetch and empty
// cache against pre-cached of the same clips (target for the short ones: prefetch within 1.2x), and
// per sample when the exercise screen's sink had a frame and the longest the UI thread went without
// its event loop.
// With KINLO_BENCH_KEEP_COMING_UP=1 the coming-up screen's video is held until the exercise screen's
// first frame, so its teardown stays out of the change: set against a run without, it tells what
// that teardown costs (and whether it keeps the exercise screen's video from starting at all).
//   xvfb-run -a build/main/bench/workouts/kinlo_move_change_bench [rounds [video1 video2 [long1 long2]]]
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "kinlo_components/common_widgets/cached_video_player/video_player_notifier.h"
#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_loading_controller.h"
#include "kinlo_components/features/workout/ui/session_exercises_page_model.h"
#include "prescriptions/prescription_bench_support.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace {

using namespace kinlo;
using namespace kinlo::bench;

enum class Kind { prefetch, emptyCache, preCached };
constexpr Kind kKinds[] = {Kind::prefetch, Kind::emptyCache, Kind::preCached};

// A kind of session on the short clips or on the long ones.
struct Case {
    Kind kind;
    bool slow;
    bool operator<(const Case& o) const { return std::pair(slow, kind) < std::pair(o.slow, o.kind); }
};

const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::prefetch:
            return "prefetch";
        case Kind::emptyCache:
            return "empty cache";
        case Kind::preCached:
            return "pre-cached";
    }
    return "";
}

Json move(const std::string& name, const std::string& videoUrl) {
    return Json{{"reps", 0},
                {"rest", 5},
                {"sets", 1},
                {"duration", 30},
                {"is_amrap", false},
                {"is_timed", true},
                {"exercise_id", "5"},
                {"exercise_type", "timed"},
                {"exercise_data", {{"name", name}, {"exercise_video_url", videoUrl}}}};
}

Json workoutOf(const std::string& first, const std::string& second) {
    return Json{
        {"id", 77},
        {"partner_id", 1},
        {"created_at", "2024-03-01T08:30:00Z"},
        {"updated_at", "2024-03-01T08:30:00Z"},
        {"workout_template_body",
         {{"workout_name", "two moves"},
          {"workout_duration", 5},
          {"workout_modality", "Cardio"},
          {"workout_description", "d"},
          {"workout_area_of_body", "Full Body"},
          {"workout_blocks", Json::array({Json{{"block_name", "Round"},
                                               {"number_of_repetitions", 1},
                                               {"exercises", Json::array({move("First", first),
                                                                          move("Second", second)})}}})}}}};
}

// How long a change may take to show its first frame before it counts as never shown.
constexpr std::chrono::milliseconds kFrameTimeout = 20s;

struct Change {
    // Whether a frame was drawn within kFrameTimeout.
    bool shown = false;
    double toFrame = 0;
    // When the exercise screen's sink first had a frame (not necessarily drawn, nor new).
    double toSink = 0;
    // Whether the move's video was whole in the cache at the tap.
    bool cachedAtTap = false;
    // When the exercise screen had its player (the video found, or its lookup missed).
    double toPlayer = 0;
    // The longest the UI thread went without its event loop (the arrow's call included), and of
    // that the longest spent deleting objects left for deletion (the coming-up screen's video among them).
    double stall = 0;
    double deletion = 0;
};

struct Sample {
    Change first;
    Change second;
};

// The module drawn as the root view draws it, on the session page of a loaded two-move workout.
class Session {
public:
    explicit Session(Kind kind) : _kind(kind), _cache(_files, "/slow/") {
        _module.container()
            .read(moduleKeysManagerProvider.notifier())
            .updateModuleKeys({.apiBaseUrl = kinlo::testing::kBackend, .apiKey = "k", .userId = "user-1"});
    }

    void start(const std::string& first, const std::string& second) {
        if (_kind == Kind::preCached) {
            store(_cache, first);
            store(_cache, second);
        }
        _cache.blockMatching = _kind == Kind::emptyCache;
        _backend.onResult("GET /api/v1/workout_templates/12/generate_workout", workoutOf(first, second));
        chooseMiniWorkout(_module.container(), 12);
        _overview = _module.container().listen(buildrSessionLoadingControllerProvider,
                                               [](const AsyncValue<Workout>&) {});
        runUntil(
            [&] {
                return _module.container().read(buildrSessionLoadingControllerProvider).kind() ==
                       AsyncValue<Workout>::Kind::data;
            },
            10s, "the workout");
        _module.stack().reset(routes::sessionDetails());
        _harness = std::make_unique<kinlo::testing::ViewHarness>(_module);
        _harness->view().engine()->addImageProvider(QLatin1String(CachedImageProvider::kName),
                                                    new CachedImageProvider(_files));
        if (!_harness->loadQml(kinlo::testing::kStackView))
            throw std::runtime_error(_harness->errors().toStdString());
        _module.stack().push(routes::sessionExercises());
        runUntil([&] { return page() && page()->screen() == SessionExercisesPageModel::Screen::Phase; }, 10s,
                 "the phase screen");
    }

    // Leaves the current countdown screen with its forward arrow after `dwell`.
    void forwardAfter(std::chrono::milliseconds dwell) {
        const auto until = Clock::now() + dwell;
        runUntil([&] { return Clock::now() >= until; }, dwell + 5s, "the dwell");
        page()->forward();
    }

    // Move `number` with `video`: from its coming-up screen's arrow to the first frame drawn on the
    // exercise screen.
    Change playMove(int number, const std::string& video) {
        if (number == 1) forwardAfter(1000ms);
        runUntil([&] { return page()->screen() == SessionExercisesPageModel::Screen::ComingUp; }, 10s,
                 "the coming-up screen");
        const auto until = Clock::now() + 2000ms;
        runUntil([&] { return Clock::now() >= until; }, 10s, "the dwell");
        _cache.blockMatching = false;
        Change change;
        change.cachedAtTap = _cache.fetched(video);
        DrawnFrame drawn(_harness->view(), [this]() -> QVideoSink* {
            SessionExercisesPageModel* model = page();
            return model != nullptr && model->screen() == SessionExercisesPageModel::Screen::Exercise
                       ? model->videoSink()
                       : nullptr;
        });
        drawn.arm();
        const auto tapped = Clock::now();
        QMetaObject::Connection trace;
        if (std::getenv("KINLO_BENCH_TRACE"))
            trace =
                QObject::connect(page(), &SessionExercisesPageModel::screenChanged, page(), [this, tapped] {
                    std::fprintf(stderr, "%.1f ms: screen %d\n", msBetween(tapped, Clock::now()),
                                 static_cast<int>(page()->screen()));
                });
        // The coming-up screen's player is the unit of its URL: a second watcher keeps it.
        Subscription keep;
        if (std::getenv("KINLO_BENCH_KEEP_COMING_UP") != nullptr)
            keep = _module.container().listen(videoPlayerNotifierProvider(page()->videoUrl().toStdString()),
                                              [](const AsyncValue<std::shared_ptr<VideoController>>&) {});
        page()->forward();
        std::optional<Clock::time_point> player, frame;
        QPointer<QVideoSink> watched;
        QMetaObject::Connection connection;
        // From the tap: the arrow's own call builds the exercise screen.
        auto lastTurn = tapped;
        const auto waitForFrame = [&] {
            runUntil(
                [&] {
                    auto now = Clock::now();
                    change.stall = std::max(change.stall, msBetween(lastTurn, now));
                    // Deletions done here, where they can be timed apart from the rest of the turn.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    change.deletion = std::max(change.deletion, msBetween(now, Clock::now()));
                    now = Clock::now();
                    lastTurn = now;
                    if (drawn.drawn()) return true;
                    SessionExercisesPageModel* model = page();
                    if (frame || model == nullptr ||
                        model->screen() != SessionExercisesPageModel::Screen::Exercise)
                        return false;
                    if (!player) player = now;
                    QVideoSink* sink = model->videoSink();
                    if (sink != nullptr && sink != watched.data()) {
                        watched = sink;
                        QObject::disconnect(connection);
                        connection = QObject::connect(sink, &QVideoSink::videoFrameChanged, sink,
                                                      [&](const QVideoFrame& f) {
                                                          if (!frame && f.isValid()) frame = Clock::now();
                                                      });
                        if (sink->videoFrame().isValid()) frame = Clock::now();
                    }
                    return false;
                },
                kFrameTimeout, "the first drawn frame on the exercise screen");
        };
        try {
            waitForFrame();
        } catch (const std::runtime_error&) {
            // Written down and passed over: the session goes on with skip forward.
        }
        QObject::disconnect(connection);
        QObject::disconnect(trace);
        change.shown = drawn.drawn().has_value();
        if (change.shown) change.toFrame = msBetween(tapped, *drawn.drawn());
        if (frame) change.toSink = msBetween(tapped, *frame);
        if (player) change.toPlayer = msBetween(tapped, *player);
        return change;
    }

    // Skip forward on the exercise screen, after it has played a little.
    void next() {
        settle(500ms);
        _cache.blockMatching = _kind == Kind::emptyCache;
        page()->tapNext();
    }

    void leave() {
        _module.stack().pop();
        settle(300ms);
        _harness.reset();
        _overview = {};
        settle(200ms);
    }

private:
    SessionExercisesPageModel* page() const {
        // The stack names each page after its route.
        for (QQuickItem* item : _harness->findAllByObjectName("workout-session-screen"))
            if (auto* model = item->findChild<SessionExercisesPageModel*>()) return model;
        return nullptr;
    }

    Kind _kind;
    kinlo::testing::ScriptedBackend _backend;
    QTemporaryDir _dir;
    QtFileCache _files{_dir.path()};
    BenchFileCache _cache;
    QtVideoControllerFactory _videos;
    QtAudioPlayerFactory _audio;
    kinlo::testing::TestModule _module{&_backend, &_cache, &_videos, &_audio};
    Subscription _overview;
    std::unique_ptr<kinlo::testing::ViewHarness> _harness;
};

Sample run(MediaFolderServer& server, Kind kind, const std::string& video1, const std::string& video2) {
    Session session(kind);
    const std::string url1 = server.url("/slow/" + video1), url2 = server.url("/slow/" + video2);
    session.start(url1, url2);
    Sample sample;
    sample.first = session.playMove(1, url1);
    session.next();
    sample.second = session.playMove(2, url2);
    session.leave();
    return sample;
}

double megabytes(const std::string& video) {
    return static_cast<double>(std::filesystem::file_size(std::string(KINLO_DEMO_MEDIA) + "/" + video)) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    kinlo::testing::ViewHarness::ensureApp();
    const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 5;
    const std::string video1 = argc > 2 ? argv[2] : "bridge.mp4";
    const std::string video2 = argc > 3 ? argv[3] : "balance.mp4";
    const std::string long1 = argc > 4 ? argv[4] : "long-bridge.mp4";
    const std::string long2 = argc > 5 ? argv[5] : "long-lunge.mp4";
    try {
        // One link for every download, as a slow network has.
        MediaFolderServer server(KINLO_DEMO_MEDIA, 2'000'000, MediaFolderServer::Link::shared);
        // Warm-up: the QML of every screen and the media engine loaded once.
        run(server, Kind::prefetch, video1, video2);

        std::vector<Case> cases;
        for (bool slow : {false, true})
            for (Kind kind : kKinds) cases.push_back({kind, slow});
        const auto label = [](const Case& c) {
            return std::string(c.slow ? "slow, " : "") + nameOf(c.kind);
        };
        std::map<Case, std::vector<double>> firsts, seconds;
        std::map<Case, int> missed, cachedAtTap;
        std::map<Case, std::vector<double>> ratios;
        const auto describe = [](const Change& c) {
            char text[200];
            if (c.shown)
                std::snprintf(text, sizeof text, "%.1f ms (sink at %.1f, player at %.1f, stall %.1f, deletion %.1f%s)",
                              c.toFrame, c.toSink, c.toPlayer, c.stall, c.deletion, c.cachedAtTap ? ", cached" : "");
            else
                std::snprintf(text, sizeof text, "no frame drawn in %lld s (player at %.1f)",
                              static_cast<long long>(kFrameTimeout.count() / 1000), c.toPlayer);
            return std::string(text);
        };
        for (int i = 0; i < rounds; ++i) {
            std::map<Case, Sample> got;
            // Each case takes each place in the order in turn.
            for (std::size_t k = 0; k < cases.size(); ++k) {
                const Case& c = cases[(i + k) % cases.size()];
                got[c] = c.slow ? run(server, c.kind, long1, long2) : run(server, c.kind, video1, video2);
            }
            std::printf("round %d:\n", i + 1);
            for (const Case& c : cases) {
                const Sample& s = got[c];
                for (const Change* change : {&s.first, &s.second}) {
                    if (!change->shown) ++missed[c];
                    if (change->cachedAtTap) ++cachedAtTap[c];
                }
                if (s.first.shown) firsts[c].push_back(s.first.toFrame);
                if (s.second.shown) seconds[c].push_back(s.second.toFrame);
                std::printf("  %-19s move 1 %s, move 2 %s\n", label(c).c_str(), describe(s.first).c_str(),
                            describe(s.second).c_str());
            }
            std::fflush(stdout);
            const auto both = [](const Sample& s) { return s.first.toFrame + s.second.toFrame; };
            const auto whole = [](const Sample& s) { return s.first.shown && s.second.shown; };
            for (const Case& c : cases) {
                const Sample& base = got[Case{Kind::preCached, c.slow}];
                if (c.kind != Kind::preCached && whole(base) && whole(got[c]))
                    ratios[c].push_back(both(got[c]) / both(base));
            }
        }
        std::printf("videos %s (%.1f MB) and %s (%.1f MB), slow: %s (%.1f MB) and %s (%.1f MB), over one 2 MB/s "
                    "link;\narrow on the coming-up screen to the exercise screen's first drawn frame:\n",
                    video1.c_str(), megabytes(video1), video2.c_str(), megabytes(video2), long1.c_str(),
                    megabytes(long1), long2.c_str(), megabytes(long2));
        for (const Case& c : cases)
            std::printf("  %-19s move 1 %.1f ms median, move 2 %.1f ms median; %d of %d changes drew no frame, %d "
                        "had the video in the cache at the tap\n",
                        label(c).c_str(), median(firsts[c]), median(seconds[c]), missed[c], 2 * rounds,
                        cachedAtTap[c]);
        const auto ratioOf = [&](Kind kind, bool slow) {
            const auto& r = ratios[Case{kind, slow}];
            char text[80];
            std::snprintf(text, sizeof text, "%.2fx over %zu whole rounds", median(r), r.size());
            return std::string(text);
        };
        std::printf("median ratio to pre-cached of the same clips: prefetch %s (target within 1.2x), empty cache "
                    "%s;\n  slow network: prefetch %s, empty cache %s\n",
                    ratioOf(Kind::prefetch, false).c_str(), ratioOf(Kind::emptyCache, false).c_str(),
                    ratioOf(Kind::prefetch, true).c_str(), ratioOf(Kind::emptyCache, true).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 0;
}
