// A workout session's move change: from the forward arrow on the coming-up screen to the first video
// frame on the exercise screen's sink, for move 1 (after a phase screen and a coming-up screen) and
// move 2 (after a coming-up screen only). The moves' videos are served at 2 MB/s from loopback.
// Three kinds of session, alternating in one run, each sample a fresh module with a fresh cache:
//   prefetch     the session downloads each coming video while its phase and coming-up screens show
//   empty cache  the same with the cache kept empty for the videos until the arrow is tapped
//   pre-cached   the videos were in the cache before the session began
// The phase screen is left after 1 s and each coming-up screen after 2 s (a user tapping on; the
// countdowns would give 5 s each). Prints the medians, prefetch and empty cache against pre-cached
// (target: prefetch within 1.2x), and per sample the longest the UI thread went without its event loop.
// With KINLO_BENCH_KEEP_COMING_UP=1 the coming-up screen's video is held until the exercise screen's
// first frame, so its teardown stays out of the change: set against a run without, it tells what
// that teardown costs (and whether it keeps the exercise screen's video from starting at all).
//   xvfb-run -a build/main/bench/workouts/kinlo_move_change_bench [triples [video1 video2]]
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>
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
constexpr std::chrono::milliseconds kFrameTimeout = 10s;

struct Change {
    // Whether a frame came within kFrameTimeout.
    bool shown = false;
    double toFrame = 0;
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

    // Move `number`: from its coming-up screen's arrow to the first frame on the exercise screen.
    Change playMove(int number) {
        if (number == 1) forwardAfter(1000ms);
        runUntil([&] { return page()->screen() == SessionExercisesPageModel::Screen::ComingUp; }, 10s,
                 "the coming-up screen");
        const auto until = Clock::now() + 2000ms;
        runUntil([&] { return Clock::now() >= until; }, 10s, "the dwell");
        _cache.blockMatching = false;
        Change change;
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
                    SessionExercisesPageModel* model = page();
                    if (frame || model == nullptr ||
                        model->screen() != SessionExercisesPageModel::Screen::Exercise)
                        return frame.has_value();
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
                    return frame.has_value();
                },
                kFrameTimeout, "the first frame on the exercise screen");
        };
        try {
            waitForFrame();
        } catch (const std::runtime_error&) {
            // Written down and passed over: the session goes on with skip forward.
        }
        QObject::disconnect(connection);
        QObject::disconnect(trace);
        change.shown = frame.has_value();
        if (frame) change.toFrame = msBetween(tapped, *frame);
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
    session.start(server.url("/slow/" + video1), server.url("/slow/" + video2));
    Sample sample;
    sample.first = session.playMove(1);
    session.next();
    sample.second = session.playMove(2);
    session.leave();
    return sample;
}

}  // namespace

int main(int argc, char** argv) {
    kinlo::testing::ViewHarness::ensureApp();
    const int triples = argc > 1 ? std::max(2, std::atoi(argv[1])) : 5;
    const std::string video1 = argc > 2 ? argv[2] : "bridge.mp4";
    const std::string video2 = argc > 3 ? argv[3] : "balance.mp4";
    try {
        MediaFolderServer server(KINLO_DEMO_MEDIA, 2'000'000);
        // Warm-up: the QML of every screen and the media engine loaded once.
        run(server, Kind::prefetch, video1, video2);

        const Kind order[3][3] = {{Kind::prefetch, Kind::emptyCache, Kind::preCached},
                                  {Kind::preCached, Kind::prefetch, Kind::emptyCache},
                                  {Kind::emptyCache, Kind::preCached, Kind::prefetch}};
        std::map<Kind, std::vector<double>> firsts, seconds;
        std::map<Kind, int> missed;
        std::vector<double> prefetchRatios, emptyRatios;
        const auto describe = [](const Change& c) {
            char text[160];
            if (c.shown)
                std::snprintf(text, sizeof text, "%.1f ms (player at %.1f, stall %.1f, deletion %.1f)",
                              c.toFrame, c.toPlayer, c.stall, c.deletion);
            else
                std::snprintf(text, sizeof text, "no frame in %lld s (player at %.1f)",
                              static_cast<long long>(kFrameTimeout.count() / 1000), c.toPlayer);
            return std::string(text);
        };
        for (int i = 0; i < triples; ++i) {
            std::map<Kind, Sample> got;
            for (Kind kind : order[i % 3]) got[kind] = run(server, kind, video1, video2);
            std::printf("round %d:\n", i + 1);
            for (Kind kind : {Kind::prefetch, Kind::emptyCache, Kind::preCached}) {
                const Sample& s = got[kind];
                for (const Change* c : {&s.first, &s.second}) {
                    if (!c->shown) ++missed[kind];
                }
                if (s.first.shown) firsts[kind].push_back(s.first.toFrame);
                if (s.second.shown) seconds[kind].push_back(s.second.toFrame);
                std::printf("  %-12s move 1 %s, move 2 %s\n", nameOf(kind), describe(s.first).c_str(),
                            describe(s.second).c_str());
            }
            std::fflush(stdout);
            const auto both = [](const Sample& s) { return s.first.toFrame + s.second.toFrame; };
            const auto whole = [](const Sample& s) { return s.first.shown && s.second.shown; };
            if (whole(got[Kind::preCached])) {
                if (whole(got[Kind::prefetch]))
                    prefetchRatios.push_back(both(got[Kind::prefetch]) / both(got[Kind::preCached]));
                if (whole(got[Kind::emptyCache]))
                    emptyRatios.push_back(both(got[Kind::emptyCache]) / both(got[Kind::preCached]));
            }
        }
        std::printf(
            "videos %s and %s at 2 MB/s; arrow on the coming-up screen to the exercise screen's first "
            "frame:\n",
            video1.c_str(), video2.c_str());
        for (Kind kind : {Kind::prefetch, Kind::emptyCache, Kind::preCached})
            std::printf(
                "  %-12s move 1 %.1f ms median, move 2 %.1f ms median; %d of %d changes showed no frame\n",
                nameOf(kind), median(firsts[kind]), median(seconds[kind]), missed[kind], 2 * triples);
        std::printf(
            "median ratio to pre-cached over %zu whole rounds: prefetch %.2fx (target within 1.2x); over "
            "%zu: "
            "empty cache %.2fx\n",
            prefetchRatios.size(), median(prefetchRatios), emptyRatios.size(), median(emptyRatios));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 0;
}
