#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "kinlo_testing/fake_http_transport.h"
#include "kinlo_components/features/health_score/data/health_score_repository.h"
#include "kinlo_components/features/health_score/presentation/health_score_screen_controller.h"
#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/services/platform_services.h"

namespace kinlo {
namespace {

using namespace std::chrono_literals;
using State = AsyncValue<HealthScoreState>;

std::string scoreBody(int score) {
    return R"({"success": true, "result": {"movement_health_score": )" + std::to_string(score) + "}}";
}

std::vector<UserBodyFlag> makeFlags(int count, const std::string& prefix = "Segment ") {
    std::vector<UserBodyFlag> flags;
    for (int i = 0; i < count; ++i)
        flags.push_back({i + 1, i % 2 ? "GREEN" : "RED", prefix + std::to_string(i)});
    return flags;
}

std::string flagsBody(const std::vector<UserBodyFlag>& flags) {
    nlohmann::ordered_json result = nlohmann::ordered_json::array();
    for (const auto& flag : flags) result.push_back(flag.toJson());
    return R"({"success": true, "result": )" + result.dump() + "}";
}

// The controller watched as the page watches it, over a transport that answers 10 ms later.
class HealthScoreControllerTest : public ::testing::Test {
protected:
    HealthScoreControllerTest() {
        container.overrideWithValue(platformServicesProvider, PlatformServices{&http, nullptr, nullptr});
        setUser("user-a");
    }

    void setUser(std::string userId) {
        container.read(moduleKeysManagerProvider.notifier())
            .updateModuleKeys(
                {.apiBaseUrl = "http://backend.test", .apiKey = "k", .userId = std::move(userId)});
    }

    void open() {
        page = container.listen<State>(healthScoreControllerProvider.handle(),
                                       [this](const State& s) { seen.push_back(s); });
        // The first build starts on first use.
        seen.push_back(container.read(healthScoreControllerProvider.handle()));
    }

    void answer() { scheduler.advance(10ms); }

    const State& state() { return seen.back(); }
    HealthScoreController& controller() { return container.read(healthScoreControllerProvider.notifier()); }

    static std::vector<std::string> labels(const HealthScoreState& s) {
        std::vector<std::string> out;
        for (const auto& flag : s.userBodyFlags) out.push_back(flag.label);
        return out;
    }

    ManualScheduler scheduler;
    Container container{scheduler};
    FakeHttpTransport http{scheduler, 10ms};
    Subscription page;
    std::vector<State> seen;
};

struct ListCase {
    std::string name;
    int flags;
    int shortCount;
};

class ShortListRule : public HealthScoreControllerTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ShortListRule, CollapsesFromFiveFlagsAndSetListSwitches) {
    const ListCase& c = GetParam();
    const auto flags = makeFlags(c.flags);
    http.reply(200, scoreBody(72));
    http.reply(200, flagsBody(flags));
    open();
    EXPECT_TRUE(state().isLoading());
    answer();
    answer();

    ASSERT_EQ(state().kind(), State::Kind::data);
    const std::vector<UserBodyFlag> shortList(flags.begin(), flags.begin() + c.shortCount);
    EXPECT_EQ(state().value(), (HealthScoreState{72, shortList, c.flags}));
    EXPECT_EQ(controller().originalUserBodyFlags(), flags);

    controller().setList(true);
    EXPECT_EQ(state().value(), (HealthScoreState{72, flags, c.flags}));
    controller().setList(false);
    EXPECT_EQ(state().value(), (HealthScoreState{72, shortList, c.flags}));
}

INSTANTIATE_TEST_SUITE_P(Counts, ShortListRule,
                         ::testing::Values(ListCase{"None", 0, 0}, ListCase{"Four", 4, 4},
                                           ListCase{"Five", 5, 3}, ListCase{"Seven", 7, 3}),
                         [](const auto& info) { return info.param.name; });

TEST_F(HealthScoreControllerTest, CallsRunOneAfterTheOther) {
    http.reply(200, scoreBody(40));
    http.reply(200, flagsBody(makeFlags(2)));
    open();
    ASSERT_EQ(http.requests().size(), 1u);
    EXPECT_NE(http.requests()[0].url.find("/api/v1/movement_health/score?user_id=user-a"), std::string::npos);
    answer();
    ASSERT_EQ(http.requests().size(), 2u);
    EXPECT_NE(http.requests()[1].url.find("/api/v1/body_segments/user_body_flags?user_id=user-a"),
              std::string::npos);
    answer();
    EXPECT_EQ(state().value().score, 40);
}

struct FailureCase {
    std::string name;
    bool scoreFails;
    std::size_t requestsMade;
};

class BuildFailure : public HealthScoreControllerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BuildFailure, EitherCallFailingGivesTheErrorState) {
    const FailureCase& c = GetParam();
    if (c.scoreFails) {
        http.reply(500, "{}");
    } else {
        http.reply(200, scoreBody(10));
        http.reply(200, R"({"success": false})");
    }
    open();
    answer();
    answer();

    EXPECT_EQ(state().kind(), State::Kind::error);
    EXPECT_EQ(http.requests().size(), c.requestsMade);
    EXPECT_EQ(http.scriptedReplies(), 0u);
    try {
        std::rethrow_exception(state().errorPtr());
    } catch (const PlainException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Exception: ", 0), 0u) << e.what();
    } catch (...) {
        ADD_FAILURE() << "the error state holds something other than the repository's failure";
    }
    // Nothing to switch: setList needs a loaded score.
    EXPECT_THROW(controller().setList(true), std::logic_error);
}

INSTANTIATE_TEST_SUITE_P(Calls, BuildFailure,
                         ::testing::Values(FailureCase{"ScoreFailsAndFlagsAreNeverAsked", true, 1},
                                           FailureCase{"FlagsFail", false, 2}),
                         [](const auto& info) { return info.param.name; });

TEST_F(HealthScoreControllerTest, ANewUserIdReloadsFromNewCallsAndOtherKeysDoNot) {
    http.reply(200, scoreBody(50));
    http.reply(200, flagsBody(makeFlags(6, "A")));
    open();
    answer();
    answer();
    controller().setList(true);
    ASSERT_EQ(state().value().userBodyFlags.size(), 6u);

    // A new configuration with the same user: no rebuild, no request.
    container.read(moduleKeysManagerProvider.notifier())
        .updateModuleKeys({.apiBaseUrl = "http://elsewhere.test", .apiKey = "other", .userId = "user-a"});
    scheduler.runPending();
    EXPECT_EQ(http.requests().size(), 2u);

    http.reply(200, scoreBody(90));
    http.reply(200, flagsBody(makeFlags(2, "B")));
    setUser("user-b");
    scheduler.runPending();
    EXPECT_TRUE(state().isLoading());
    EXPECT_TRUE(state().isReloading());
    answer();
    answer();

    ASSERT_EQ(http.requests().size(), 4u);
    EXPECT_NE(http.requests()[2].url.find("user_id=user-b"), std::string::npos);
    EXPECT_EQ(state().value(), (HealthScoreState{90, makeFlags(2, "B"), 2}));
    EXPECT_EQ(controller().originalUserBodyFlags(), makeFlags(2, "B"));
}

TEST_F(HealthScoreControllerTest, ABuildOvertakenByANewUserIsDropped) {
    http.reply(200, scoreBody(11));
    http.reply(200, scoreBody(22));
    http.reply(200, flagsBody(makeFlags(5, "B")));
    open();
    // The user changes while the first score request is in flight.
    setUser("user-b");
    scheduler.runPending();
    answer();
    answer();

    // The first build stopped after its score: it never asked for user-a's flags.
    ASSERT_EQ(http.requests().size(), 3u);
    EXPECT_NE(http.requests()[2].url.find("user_body_flags?user_id=user-b"), std::string::npos);
    EXPECT_EQ(state().value(), (HealthScoreState{22, makeFlags(3, "B"), 5}));
    for (const State& s : seen) {
        if (s.hasValue()) {
            EXPECT_NE(s.value().score, 11);
        }
    }
}

TEST_F(HealthScoreControllerTest, ClosingThePageMidLoadDiscardsTheUnitSafely) {
    http.reply(200, scoreBody(30));
    open();
    page.reset();
    scheduler.runPending();
    EXPECT_FALSE(container.exists(healthScoreControllerProvider.handle()));
    // The score answer arrives after the unit is gone: the build stops without a second call.
    answer();
    answer();
    EXPECT_EQ(http.requests().size(), 1u);
}

}  // namespace
}  // namespace kinlo
