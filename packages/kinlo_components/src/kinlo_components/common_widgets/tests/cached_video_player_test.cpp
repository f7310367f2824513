/*
 * Tests the cached video chain from the file lookup, through the service that picks a source, to
 * the provider that shares a prepared controller between watchers. Fakes stand in for the file
 * cache and the video platform, and time moves only when a test advances the manual scheduler. A
 * test therefore starts some work, advances far enough for the step it cares about, and then
 * inspects the provider's state and the calls the fakes recorded.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kinlo_components/common_widgets/cached_video_player/cached_file_provider.h"
#include "kinlo_components/common_widgets/cached_video_player/video_player_notifier.h"
#include "kinlo_components/common_widgets/cached_video_player/video_player_service.h"
#include "kinlo_components/services/platform_services.h"
#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_testing/fake_file_cache.h"
#include "kinlo_testing/fake_video_controller.h"

namespace kinlo {
namespace {

const std::string kUrl = "http://media.test/squat.mp4";
const std::string kOtherUrl = "http://media.test/lunge.mp4";

// An exception_ptr can be read only by rethrowing it. It must not be null, and an exception not
// derived from std::exception would pass through to the caller.
std::string messageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

class CachedVideoTest : public ::testing::Test {
public:
    // The members declared below are already built when this body runs, so the container can be
    // given pointers to the fakes before any provider is read.
    CachedVideoTest() {
        container.overrideWithValue(platformServicesProvider,
                                    PlatformServices{.fileCache = &cache, .videoControllers = &factory});
    }
    // Runs leftover delayed work while the scheduler, fakes and container still exist, since
    // members are destroyed after this body.
    ~CachedVideoTest() override { scheduler.advance(Milliseconds(10'000)); }

    using Controller = std::shared_ptr<VideoController>;
    // The caller must hold on to the returned subscription: it is what keeps the provider watched,
    // and several tests drop it on purpose to trigger disposal.
    Subscription watchVideo(const std::string& url) {
        return container.listen(videoPlayerNotifierProvider(url), [](const AsyncValue<Controller>&) {});
    }
    AsyncValue<Controller> video(const std::string& url) { return container.read(videoPlayerNotifierProvider(url)); }

    // Comes first because the other members are constructed with it; they are destroyed in reverse
    // order, so it also outlives them.
    ManualScheduler scheduler;
    FakeFileCache cache{scheduler};
    FakeVideoControllerFactory factory{scheduler};
    Container container{scheduler};
};

TEST_F(CachedVideoTest, CachedFileMissReturnsNoneAndStartsOneFetchThatLaterLookupsFind) {
    std::vector<AsyncValue<std::optional<CachedFile>>> states;
    {
        auto sub = container.listen(cachedFileProvider(kUrl),
                                    [&](const AsyncValue<std::optional<CachedFile>>& v) { states.push_back(v); });
        // Listening starts the lookup, but no time has passed yet, so no result can have arrived.
        EXPECT_TRUE(container.read(cachedFileProvider(kUrl)).isLoading());
        scheduler.advance(Milliseconds(10));
        auto first = container.read(cachedFileProvider(kUrl));
        ASSERT_EQ(first.kind(), AsyncValue<std::optional<CachedFile>>::Kind::data);
        // A miss is a successful result with no file in it, not an error; the download it starts
        // is visible in the fetch list.
        EXPECT_FALSE(first.value().has_value());
        EXPECT_EQ(cache.fetches(), std::vector<std::string>{kUrl});
        // Gives the fetch time to finish before the subscription ends with this block, so that the
        // next lookup finds the file.
        scheduler.advance(Milliseconds(10));
    }
    // Discarding an unwatched provider is left to the scheduler, so pending work has to run before
    // checking that it is gone.
    scheduler.runPending();
    EXPECT_FALSE(container.exists(cachedFileProvider(kUrl))) << "the lookup is discarded when unwatched";

    auto again = container.listen(cachedFileProvider(kUrl), [](const AsyncValue<std::optional<CachedFile>>&) {});
    scheduler.advance(Milliseconds(10));
    const auto second = container.read(cachedFileProvider(kUrl));
    ASSERT_TRUE(second.hasValue());
    ASSERT_TRUE(second.value().has_value());
    EXPECT_EQ(second.value()->url, kUrl);
    // The list still holds the single fetch of the first lookup.
    EXPECT_EQ(cache.fetches().size(), 1u) << "a hit starts no download";
}

TEST_F(CachedVideoTest, CachedFileLookupFailureIsAnErrorState) {
    cache.failLookups(true);
    auto sub = container.listen(cachedFileProvider(kUrl), [](const AsyncValue<std::optional<CachedFile>>&) {});
    scheduler.advance(Milliseconds(10));
    EXPECT_TRUE(container.read(cachedFileProvider(kUrl)).hasError());
    // A lookup that fails is not treated as a miss, so no download begins.
    EXPECT_TRUE(cache.fetches().empty());
}

// One row for the service: how the cache is set up, and which source or failure should come out of
// it.
struct ServiceCase {
    const char* name;
    std::string url;
    bool cached;
    bool lookupFails;
    // Expected: a controller on this source, or "Failed to load video".
    std::optional<VideoSource> source;
    bool downloads;
};

void PrintTo(const ServiceCase& c, std::ostream* os) { *os << c.name; }

// Joins the shared fixture with the case table, so each row runs with its own scheduler and fakes.
class ServiceTest : public CachedVideoTest, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(ServiceTest, GivesAControllerOnTheCopyOrTheNetwork) {
    const ServiceCase& c = GetParam();
    if (c.cached) cache.hold(c.url, "/cache/held.mp4");
    cache.failLookups(c.lookupFails);
    CachedVideoPlayerService service(cache, factory);
    // Stays empty until the task finishes, which lets the test tell a task that is still running
    // from one that failed.
    std::optional<Outcome<std::shared_ptr<VideoController>>> outcome;
    startDetached(service.getControllerForVideo(c.url), [&](auto o) { outcome = std::move(o); });
    scheduler.advance(Milliseconds(10));
    ASSERT_TRUE(outcome.has_value());
    if (c.source) {
        ASSERT_TRUE(outcome->ok());
        ASSERT_EQ(factory.created.size(), 1u);
        EXPECT_EQ(factory.created[0]->source, *c.source);
        EXPECT_EQ(factory.created[0]->options, (VideoPlayerOptions{.mixWithOthers = true, .allowBackgroundPlayback = false}));
        // The service only creates the controller; preparing it is the provider's part, tested
        // further down.
        EXPECT_TRUE(factory.created[0]->calls.empty()) << "the controller is handed over uninitialised";
    } else {
        ASSERT_FALSE(outcome->ok());
        EXPECT_EQ(messageOf(outcome->error()), "Failed to load video");
        // A failure must come before the factory is used, so no controller is left without an
        // owner.
        EXPECT_TRUE(factory.created.empty());
    }
    EXPECT_EQ(cache.fetches().size(), c.downloads ? 1u : 0u);
}

// A held file is played from its path without a download, while a miss plays from the network and
// also starts one. A failed lookup and the three unusable addresses (no URL, a file URL, an empty
// string) end in the same failure, with no source and no fetch.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceTest,
    ::testing::Values(
        ServiceCase{"cached", kUrl, true, false, VideoSource{VideoSource::Kind::file, "/cache/held.mp4"}, false},
        ServiceCase{"uncached", kUrl, false, false, VideoSource{VideoSource::Kind::network, kUrl}, true},
        ServiceCase{"lookupFails", kUrl, false, true, std::nullopt, false},
        ServiceCase{"notAUrl", "squat video", false, false, std::nullopt, false},
        ServiceCase{"notHttp", "file:///etc/passwd", false, false, std::nullopt, false},
        ServiceCase{"empty", "", false, false, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows controllers over their whole life: three watchers on two URLs share two controllers, and
// one is released when its last watcher leaves.
TEST_F(CachedVideoTest, OneControllerPerUrlPreparedInOrderAndDisposedWithItsLastWatcher) {
    auto first = watchVideo(kUrl);
    auto second = watchVideo(kUrl);
    auto other = watchVideo(kOtherUrl);
    scheduler.advance(Milliseconds(100));
    ASSERT_EQ(factory.created.size(), 2u) << "one controller per URL however many watch";
    auto& controller = *factory.created[0];
    EXPECT_EQ(controller.source.location, kUrl);
    // The order matters: looping and volume are set after initialisation and before play, so
    // playback begins muted and looping.
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"initialize", "setLooping", "setVolume", "play"}));
    const auto state = video(kUrl);
    ASSERT_TRUE(state.hasValue());
    EXPECT_EQ(state.value().get(), &controller);
    EXPECT_TRUE(state.value()->state().looping);
    EXPECT_EQ(state.value()->state().volume, 0.0);
    EXPECT_TRUE(state.value()->state().playing);

    first.reset();
    scheduler.runPending();
    // Checked after the scheduler has run, so the controller is alive because of the second
    // watcher and not because disposal was still waiting.
    EXPECT_FALSE(controller.disposed()) << "the other view keeps it";
    second.reset();
    scheduler.runPending();
    EXPECT_TRUE(controller.disposed());
    EXPECT_FALSE(container.exists(videoPlayerNotifierProvider(kUrl)));
    // Disposal is per URL: the controller of the other address is untouched while its own watcher
    // remains.
    EXPECT_FALSE(factory.created[1]->disposed());

    auto again = watchVideo(kUrl);
    scheduler.advance(Milliseconds(100));
    // The disposed controller is not revived, so the count goes from 2 to 3.
    EXPECT_EQ(factory.created.size(), 3u) << "a later view gets a fresh controller";
}

TEST_F(CachedVideoTest, AUnitDroppedWhileItsControllerInitialisesStillDisposesIt) {
    {
        auto sub = watchVideo(kUrl);
        // After 20 ms the controller exists but its initialisation is still under way, which is
        // the moment the watcher is dropped.
        scheduler.advance(Milliseconds(20));
        ASSERT_EQ(factory.created.size(), 1u);
    }
    scheduler.runPending();
    EXPECT_TRUE(factory.created[0]->disposed());
    scheduler.advance(Milliseconds(100));
    // Even after the time initialisation would need, no looping, volume or play call follows: the
    // preparation stops once its provider is gone.
    EXPECT_EQ(factory.created[0]->calls, (std::vector<std::string>{"initialize", "dispose"}));
}

TEST_F(CachedVideoTest, AFailedPreparationIsAnErrorStateAndTheControllerIsStillDisposed) {
    factory.failInitialisationOf(kUrl);
    {
        auto sub = watchVideo(kUrl);
        scheduler.advance(Milliseconds(100));
        const auto state = video(kUrl);
        ASSERT_TRUE(state.hasError());
        // The failed controller is kept as long as someone watches the error state, and released
        // with the last watcher like a working one.
        EXPECT_FALSE(factory.created[0]->disposed());
    }
    scheduler.runPending();
    EXPECT_TRUE(factory.created[0]->disposed());

    // Here the service itself fails, so its message reaches the watcher through the provider's
    // error state.
    auto bad = watchVideo("not a url");
    scheduler.advance(Milliseconds(100));
    const auto state = video("not a url");
    ASSERT_TRUE(state.hasError());
    EXPECT_EQ(messageOf(state.errorPtr()), "Failed to load video");
}

}  // namespace
}  // namespace kinlo
