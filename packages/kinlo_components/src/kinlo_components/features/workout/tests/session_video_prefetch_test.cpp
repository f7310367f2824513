#include "kinlo_components/features/workout/presentation/workout_exercise/session_video_prefetch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_loading_controller.h"
#include "kinlo_components/features/workout/presentation/workout_exercise/workout_session_run.h"
#include "kinlo_components/features/workout/tests/workout_fixture.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {
namespace {

using namespace workout_testing;
using testing::ElementsAre;
using Progress = SessionVideoPrefetch::Progress;

std::string video(const std::string& name) {
    return kBase + "/media/" + name + ".mp4";
}

// A cache whose downloads end only when the test says. It writes down each download it starts and
// the most that ran at once; a second fetch of a URL under way joins its download, as the real one does.
class GatedFileCache final : public FileCache {
public:
    Task<std::optional<CachedFile>> lookup(std::string url) override {
        if (!_stored.count(url)) co_return std::nullopt;
        co_return CachedFile{url, "/cache/" + url.substr(url.rfind('/') + 1)};
    }
    Task<CachedFile> fetch(std::string url) override {
        if (!_stored.count(url)) {
            auto& waiting = _open[url];
            if (waiting.empty()) {
                started.push_back(url);
                most = std::max(most, _open.size());
            }
            Callback<bool> ended([&waiting](auto resolve, auto reject) { waiting.push_back({resolve, reject}); });
            co_await ended;
        }
        co_return CachedFile{url, "/cache/" + url.substr(url.rfind('/') + 1)};
    }

    // Ends the download of `url`, with its copy stored or, when `fails`, nothing stored.
    void end(const std::string& url, bool fails = false) {
        const auto found = _open.find(url);
        ASSERT_NE(found, _open.end()) << "no download of " << url << " under way";
        auto waiting = std::move(found->second);
        _open.erase(found);
        if (!fails) _stored.insert(url);
        for (auto& [resolve, reject] : waiting) {
            if (fails)
                reject(std::make_exception_ptr(FileCacheError("cut")));
            else
                resolve(true);
        }
    }
    std::size_t running() const { return _open.size(); }

    std::vector<std::string> started;
    std::size_t most = 0;

private:
    using Waiter = std::pair<Callback<bool>::Resolve, Callback<bool>::Reject>;
    std::map<std::string, std::vector<Waiter>> _open;
    std::set<std::string> _stored;
};

std::string workoutText(const std::string& blocks) {
    return R"({"id": 3, "partner_id": 1, "created_at": "2024-03-01T08:30:00Z",
        "updated_at": "2024-03-01T08:30:00Z", "workout_template_body": {"workout_name": "w",
        "workout_duration": 10, "workout_modality": "Strength", "workout_description": "d",
        "workout_area_of_body": "Core", "workout_blocks": [)" +
           blocks + "]}}";
}

Workout workoutOf(const std::string& blocks) {
    const json::Document document = json::Document::parse(workoutText(blocks));
    return Workout::fromJson(document.root());
}

std::string block(const std::string& name, int repetitions, const std::vector<std::string>& exercises) {
    std::string list;
    for (const std::string& exercise : exercises) list += (list.empty() ? "" : ", ") + exercise;
    return R"({"block_name": ")" + name + R"(", "number_of_repetitions": )" + std::to_string(repetitions) +
           R"(, "exercises": [)" + list + "]}";
}

TEST(SessionVideoPrefetchOrder, EachVideoOnceInTheOrderTheMovesPlay) {
    std::string noVideo = exerciseJson("N", 8);
    noVideo.replace(noVideo.find(video("N")), video("N").size(), "");
    // X plays A B A B, Z (no repetition) nothing, Y C A N.
    const Workout workout = workoutOf(block("X", 2, {exerciseJson("A", 8), exerciseJson("B", 8)}) + ", " +
                                      block("Z", 0, {exerciseJson("E", 8)}) + ", " +
                                      block("Y", 1, {exerciseJson("C", 8), exerciseJson("A", 8), noVideo}));
    EXPECT_THAT(videosInPlayOrder(workout), ElementsAre(video("A"), video("B"), video("C")));
}

class SessionVideoPrefetchTest : public ::testing::Test {
protected:
    GatedFileCache cache;
    SessionVideoPrefetch prefetch{cache, {video("A"), video("B"), video("C"), video("D"), video("E")}};
};

TEST_F(SessionVideoPrefetchTest, TheFirstMovesVideoAloneThenTheRestInPlayOrderTwoAtATime) {
    EXPECT_TRUE(cache.started.empty()) << "nothing before start";
    prefetch.start();
    // Nothing competes with the first move's video: the second waits for it.
    EXPECT_THAT(cache.started, ElementsAre(video("A")));
    cache.end(video("A"));
    EXPECT_THAT(cache.started, ElementsAre(video("A"), video("B"), video("C")));
    cache.end(video("C"));
    EXPECT_THAT(cache.started, ElementsAre(video("A"), video("B"), video("C"), video("D")));
    // A failed download makes room like a stored one.
    cache.end(video("B"), true);
    EXPECT_EQ(prefetch.progress(video("B")), Progress::failed);
    EXPECT_EQ(prefetch.progress(video("C")), Progress::stored);
    cache.end(video("D"));
    EXPECT_FALSE(prefetch.finished());
    cache.end(video("E"));
    EXPECT_THAT(cache.started, ElementsAre(video("A"), video("B"), video("C"), video("D"), video("E")));
    EXPECT_EQ(cache.most, 2u);
    EXPECT_TRUE(prefetch.finished());
    EXPECT_EQ(prefetch.fetching(), 0u);
}

TEST_F(SessionVideoPrefetchTest, AFailedFirstVideoHoldsNothingBack) {
    prefetch.start();
    cache.end(video("A"), true);
    EXPECT_THAT(cache.started, ElementsAre(video("A"), video("B"), video("C")));
}

TEST_F(SessionVideoPrefetchTest, AVideoOnScreenStartsAtOnceAndNothingElseStartsUntilItEnds) {
    prefetch.start();
    cache.end(video("A"));
    prefetch.show(video("E"));
    EXPECT_THAT(cache.started, ElementsAre(video("A"), video("B"), video("C"), video("E")));
    cache.end(video("B"));
    cache.end(video("C"));
    EXPECT_EQ(cache.started.size(), 4u) << "D started while E, on screen, was still downloading";
    cache.end(video("E"));
    EXPECT_EQ(cache.started.back(), video("D"));
    // A video already stored holds nothing back.
    prefetch.show(video("E"));
    EXPECT_EQ(prefetch.fetching(), 1u);
}

TEST_F(SessionVideoPrefetchTest, AVideoShownThatIsNoMovesIsFetchedAndBackOnTheOverviewTheFirstMoveLeads) {
    prefetch.start();
    prefetch.show(video("Z"));
    EXPECT_THAT(cache.started, ElementsAre(video("A"), video("Z")));
    cache.end(video("A"));
    EXPECT_THAT(cache.started, ElementsAre(video("A"), video("Z"))) << "B started while Z was on screen";
    // The dialog closed: the first move's video is stored, so two at a time again.
    prefetch.hide();
    EXPECT_THAT(cache.started, ElementsAre(video("A"), video("Z"), video("B")));
    cache.end(video("Z"));
    EXPECT_EQ(cache.started.back(), video("C"));
}

TEST_F(SessionVideoPrefetchTest, StoppedItStartsNothingMore) {
    prefetch.start();
    prefetch.stop();
    cache.end(video("A"));
    prefetch.show(video("E"));
    EXPECT_THAT(cache.started, ElementsAre(video("A")));
}

TEST(SessionVideoPrefetchEnd, ADownloadEndingAfterThePrefetchWentIsDropped) {
    GatedFileCache cache;
    {
        SessionVideoPrefetch prefetch{cache, {video("A"), video("B"), video("C")}};
        prefetch.start();
    }
    cache.end(video("A"));
    EXPECT_THAT(cache.started, ElementsAre(video("A")));
}

// The overview's unit over a loaded workout of one block of moves A, B, C, D, and the session run
// that tells it what is on screen.
class SessionVideoPrefetchUnit : public ::testing::Test {
protected:
    void load() {
        chooseMiniWorkout(backend.container, 12);
        backend.http.reply(200, envelope(workoutText(block("X", 1, {exerciseJson("A", 8), exerciseJson("B", 8),
                                                                    exerciseJson("C", 8), exerciseJson("D", 8)}))));
        loading = backend.container.listen(buildrSessionLoadingControllerProvider, [](const AsyncValue<Workout>&) {});
        overview = backend.container.listen(
            sessionVideoPrefetchProvider, [](const std::shared_ptr<SessionVideoPrefetch>&) {}, true);
        EXPECT_EQ(backend.container.read(sessionVideoPrefetchProvider), nullptr) << "a prefetch while loading";
        backend.scheduler.advance(2100ms);
        ASSERT_NE(backend.container.read(sessionVideoPrefetchProvider), nullptr);
    }

    GatedFileCache cache;
    BackendFixture backend{&cache};
    Subscription loading;
    Subscription overview;
};

TEST_F(SessionVideoPrefetchUnit, StartsWithTheLoadedWorkoutAndStopsWhenTheOverviewLeaves) {
    load();
    EXPECT_THAT(cache.started, ElementsAre(video("A")));
    overview.reset();
    backend.scheduler.advance(1ms);
    EXPECT_FALSE(backend.container.exists(sessionVideoPrefetchProvider));
    cache.end(video("A"));
    EXPECT_THAT(cache.started, ElementsAre(video("A"))) << "B fetched after the overview left";
}

TEST_F(SessionVideoPrefetchUnit, TheSessionsScreenVideoRunsAlone) {
    load();
    cache.end(video("A"));
    EXPECT_THAT(cache.started, ElementsAre(video("A"), video("B"), video("C")));
    WorkoutSessionRun run(backend.container, {});
    ASSERT_EQ(run.screen(), WorkoutSessionRun::Screen::phase);
    run.controller()->showExercise();
    run.controller()->setNextExercise();
    ASSERT_EQ(run.screen(), WorkoutSessionRun::Screen::comingUp);
    // B is on screen and still downloading: C's end starts nothing.
    cache.end(video("C"));
    EXPECT_THAT(cache.started, ElementsAre(video("A"), video("B"), video("C")));
    cache.end(video("B"));
    EXPECT_THAT(cache.started, ElementsAre(video("A"), video("B"), video("C"), video("D")));
}

}  // namespace
}  // namespace kinlo
