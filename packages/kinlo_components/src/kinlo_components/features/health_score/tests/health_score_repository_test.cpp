#include "kinlo_components/features/health_score/data/health_score_repository.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kinlo_testing/fake_http_transport.h"
#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/services/platform_services.h"

namespace kinlo {
namespace {

// A repository over the real second client and a scripted transport.
class HealthScoreRepositoryTest : public ::testing::Test {
protected:

    template <class T>
    Outcome<T> run(Task<T> task) {
        std::optional<Outcome<T>> outcome;
        startDetached(std::move(task), [&](Outcome<T> o) { outcome.emplace(std::move(o)); });
        scheduler.runPending();
        if (!outcome) throw std::logic_error("the task did not complete");
        return std::move(*outcome);
    }

    // The text of the failure a task ended with; empty when it succeeded.
    template <class T>
    static std::string failureText(const Outcome<T>& outcome, std::string* message = nullptr) {
        if (outcome.ok()) return {};
        try {
            std::rethrow_exception(outcome.error());
        } catch (const PlainException& e) {
            if (message) *message = e.message();
            return e.what();
        } catch (const std::exception& e) {
            return std::string("not a PlainException: ") + e.what();
        }
    }

    ManualScheduler scheduler;
    FakeHttpTransport http;
    HealthScoreRepository repository{std::make_shared<const HttpClient>(
        ApiClient([] { return ApiClientKeys{"key-1", "http://backend.test"}; }, http).init())};
};

TEST_F(HealthScoreRepositoryTest, ScoreRequestCarriesUserIdAndAuthorization) {
    http.reply(200, R"({"success": true, "result": {"movement_health_score": 72}})");
    const auto outcome = run(repository.getUserHealthScore("u 1"));
    ASSERT_TRUE(outcome.ok()) << failureText(outcome);
    EXPECT_EQ(std::get<0>(outcome.value), 72);

    const HttpRequest& request = http.lastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url, "http://backend.test/api/v1/movement_health/score?user_id=u+1");
    EXPECT_NE(std::find(request.headers.begin(), request.headers.end(),
                        HttpHeader{"authorization", "Apikey key-1"}),
              request.headers.end());
}

TEST_F(HealthScoreRepositoryTest, FlagsKeepBackendOrderAndRoundTripToJson) {
    const std::string result = R"([{"body_segment_id": 3, "status": "RED", "label": "Neck"},
                                   {"body_segment_id": 1, "status": "PURPLE", "label": "Left \"knee\""}])";
    http.reply(200, R"({"success": true, "result": )" + result + "}");
    const auto outcome = run(repository.getUserBodyFlags("u 1"));
    ASSERT_TRUE(outcome.ok()) << failureText(outcome);
    const std::vector<UserBodyFlag> expected = {{3, "RED", "Neck"}, {1, "PURPLE", "Left \"knee\""}};
    EXPECT_EQ(std::get<0>(outcome.value), expected);
    EXPECT_EQ(http.lastRequest().url, "http://backend.test/api/v1/body_segments/user_body_flags?user_id=u+1");

    EXPECT_EQ(expected[0].toJson().dump(), R"({"body_segment_id":3,"status":"RED","label":"Neck"})");
    const auto reread = json::Document::fromJson(expected[1].toJson());
    EXPECT_EQ(UserBodyFlag::fromJson(reread.root()), expected[1]);
    EXPECT_EQ(expected[1].toString(),
              R"(UserBodyFlag(bodySegmentId: 1, status: "PURPLE", label: "Left \"knee\""))");
}

// The unit's repository follows the configuration: read after a change, it calls the new backend.
TEST_F(HealthScoreRepositoryTest, TheUnitsRepositoryFollowsTheConfiguration) {
    Container container{scheduler};
    container.overrideWithValue(platformServicesProvider, PlatformServices{&http, nullptr, nullptr});
    container.read(moduleKeysManagerProvider.notifier())
        .updateModuleKeys({.apiBaseUrl = "http://backend.test", .apiKey = "key-1", .userId = "u 1"});
    const Subscription keep = container.listen(healthScoreRepositoryProvider, [](const auto&) {});
    http.reply(200, R"({"success": true, "result": {"movement_health_score": 1}})");
    run(container.read(healthScoreRepositoryProvider)->getUserHealthScore("a"));
    container.read(moduleKeysManagerProvider.notifier())
        .updateModuleKeys({.apiBaseUrl = "http://other.test/base", .apiKey = "key-2"});
    scheduler.runPending();

    http.reply(200, R"({"success": true, "result": {"movement_health_score": 2}})");
    run(container.read(healthScoreRepositoryProvider)->getUserHealthScore("a"));
    EXPECT_EQ(http.lastRequest().url, "http://other.test/base/api/v1/movement_health/score?user_id=a");
}

// What one scripted answer makes of each call: a value, or a failure with its message.
struct EnvelopeCase {
    std::string name;
    bool flags;  // getUserBodyFlags, else getUserHealthScore
    int status;
    std::string body;
    bool transportFails;
    std::optional<std::int64_t> score;  // expected success value of the score call
    std::size_t flagCount;              // expected success value of the flags call
    std::string message;  // expected message on failure ("" = success); a prefix when it ends in "*"
};

class RepositoryEnvelope : public HealthScoreRepositoryTest,
                           public ::testing::WithParamInterface<EnvelopeCase> {};

TEST_P(RepositoryEnvelope, FollowsTheEnvelopeRules) {
    const EnvelopeCase& c = GetParam();
    if (c.transportFails)
        http.fail("connection refused");
    else
        http.reply(c.status, c.body);

    std::string message;
    std::string text;
    bool ok = false;
    if (c.flags) {
        const auto outcome = run(repository.getUserBodyFlags("u"));
        ok = outcome.ok();
        text = failureText(outcome, &message);
        if (ok) {
            EXPECT_EQ(std::get<0>(outcome.value).size(), c.flagCount);
        }
    } else {
        const auto outcome = run(repository.getUserHealthScore("u"));
        ok = outcome.ok();
        text = failureText(outcome, &message);
        if (ok) {
            EXPECT_EQ(std::get<0>(outcome.value), c.score);
        }
    }

    if (c.message.empty()) {
        EXPECT_TRUE(ok) << text;
        return;
    }
    ASSERT_FALSE(ok);
    // The caught failure is raised again with its text form: the message itself begins
    // "Exception: " only when the caught failure was a plain one.
    EXPECT_EQ(text, "Exception: " + message);
    if (c.message.back() == '*') {
        const std::string prefix = c.message.substr(0, c.message.size() - 1);
        EXPECT_EQ(message.substr(0, prefix.size()), prefix) << message;
    } else {
        EXPECT_EQ(message, c.message);
    }
}

const std::vector<EnvelopeCase> kEnvelopeCases = {
    {"ScoreMissingGivesZero", false, 200, R"({"success": true, "result": {}})", false, 0, 0, ""},
    {"ScoreNullGivesZero", false, 200, R"({"success": true, "result": {"movement_health_score": null}})",
     false, 0, 0, ""},
    {"ScoreRefusedWithReason",
     false,
     200,
     R"({"success": false, "error_message": "no score yet"})",
     false,
     {},
     0,
     "Exception: no score yet"},
    {"ScoreRefusedWithoutReason",
     false,
     200,
     R"({"success": false, "result": null})",
     false,
     {},
     0,
     "Exception: Error getUserHealthScore"},
    {"ScoreRefusedWithNullReason",
     false,
     200,
     R"({"success": false, "error_message": null})",
     false,
     {},
     0,
     "Exception: Error getUserHealthScore"},
    {"FlagsRefusedWithoutReason",
     true,
     200,
     R"({"success": false})",
     false,
     {},
     0,
     "Exception: Error getUserBodyFlags"},
    {"FlagsRefusedWithReason",
     true,
     200,
     R"({"success": false, "error_message": "unknown user"})",
     false,
     {},
     0,
     "Exception: unknown user"},
    {"FlagsEmpty", true, 200, R"({"success": true, "result": []})", false, {}, 0, ""},
    {"ServerError",
     false,
     500,
     R"({"success": false, "error_message": "down"})",
     false,
     {},
     0,
     "GET http://backend.test/api/v1/movement_health/score?user_id=u returned status 500: down"},
    {"TransportFailure", true, 0, "", true, {}, 0, "connection refused"},
    {"BodyNotJson", false, 200, "<html>oops</html>", false, {}, 0, "invalid JSON*"},
    {"TopLevelNotObject", true, 200, "[]", false, {}, 0, "response: expected an object*"},
    {"SuccessMissing", false, 200, R"({"result": {"movement_health_score": 5}})", false, {}, 0, "success*"},
    {"SuccessNotBoolean",
     false,
     200,
     R"({"success": "true", "result": {"movement_health_score": 5}})",
     false,
     {},
     0,
     "success*"},
    {"ScoreNotInteger",
     false,
     200,
     R"({"success": true, "result": {"movement_health_score": 7.5}})",
     false,
     {},
     0,
     "movement_health_score*"},
    {"ScoreResultMissing", false, 200, R"({"success": true})", false, {}, 0, "result*"},
    {"FlagsResultNotArray", true, 200, R"({"success": true, "result": {}})", false, {}, 0, "result*"},
    {"FlagMemberMissing",
     true,
     200,
     R"({"success": true, "result": [{"body_segment_id": 1, "status": "RED", "label": "Neck"},
                                      {"body_segment_id": 2, "label": "Hip"}]})",
     false,
     {},
     0,
     "result[1]: status*"},
    {"FlagIdNotInteger",
     true,
     200,
     R"({"success": true, "result": [{"body_segment_id": "1", "status": "RED",
                                                                      "label": "Neck"}]})",
     false,
     {},
     0,
     "result[0]: body_segment_id*"},
};

INSTANTIATE_TEST_SUITE_P(Calls, RepositoryEnvelope, ::testing::ValuesIn(kEnvelopeCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kinlo
