#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kinlo_runtime/channel/binary_host_channel.h"
#include "kinlo_testing/fake_http_transport.h"
#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/persistence/usage_data_manager.h"
#include "kinlo_components/services/method_channel_service.h"
#include "kinlo_components/services/platform_services.h"
#include "kinlo_components/theme/color_theme_provider.h"
#include "kinlo_components/theme/text_theme_provider.h"
#include "kinlo_components/utils/helpers.h"

namespace kinlo {
namespace {

struct FakeExit final : ModuleExit {
    int leaves = 0;
    std::function<void()> duringLeave;
    void leaveModule() override {
        ++leaves;
        if (duringLeave) duringLeave();
    }
};

// The module's runtime as the host sees it: bytes in, bytes out, over the real codec.
class HostBridge {
public:
    HostBridge()
        : channel(kHostChannelName, [this](const std::string& name, BinaryHostChannel::Bytes call,
                                           BinaryHostChannel::ReplyToHost onReply) {
              sentToHost.push_back({name, decodeMethodCall(call)});
              if (whileHostHandles) whileHostHandles();
              if (answerHost) onReply(encodeSuccessEnvelope({}));
          }) {
        container.overrideWithValue(platformServicesProvider, PlatformServices{&http, &channel, &exit});
        (void)container.read(invokeMethodChannelProvider);
    }

    // The reply's bytes as the host gets them: empty for a method the module does not have.
    BinaryHostChannel::Bytes replyBytes(const std::vector<std::uint8_t>& bytes) {
        BinaryHostChannel::Bytes envelope;
        channel.receiveFromHost(bytes, [&](BinaryHostChannel::Bytes reply) { envelope = std::move(reply); });
        scheduler.runPending();
        return envelope;
    }
    MethodEnvelope callBytes(const std::vector<std::uint8_t>& bytes) { return decodeEnvelope(replyBytes(bytes)); }
    MethodEnvelope call(const std::string& method, EncodableValue argument) {
        return callBytes(encodeMethodCall({method, std::move(argument)}));
    }
    MethodEnvelope configure(const std::string& json) { return call("getResult", EncodableValue(json)); }

    ModuleKeys keys() { return container.read(moduleKeys()); }
    UsageDataManager& usage() { return container.read(usageDataManagerProvider.notifier()); }

    struct Sent {
        std::string channel;
        MethodCall call;
    };

    ManualScheduler scheduler;
    Container container{scheduler};
    FakeHttpTransport http;
    BinaryHostChannel channel;
    FakeExit exit;
    std::vector<Sent> sentToHost;
    bool answerHost = true;
    // Runs inside the host's handling of each call, before it answers.
    std::function<void()> whileHostHandles;
};

const char* kFullConfiguration = R"({
  "apiKey": "k1", "userId": "u1", "assessmentId": 12, "reliefId": 3, "primaryColor": "#FF0000",
  "isAppBarTransparent": true, "fontFamily": "Inter", "startingPage": "assessment",
  "apiBaseUrl": "http://127.0.0.1:9", "workout_categories": [{"name": "Core"}],
  "dashboard_items": ["health-score"],
  "theme": {"colors": {"assessments": "#FF0000"}, "text_styles": {"title_large": {"size": 20}}}
})";

// How messages merge into the record is the configuration's own table; here, that the channel applies
// each message to the record the module reads, and leaves it alone when one is refused.
TEST(HostBridge, EachConfigurationMergesIntoTheModulesRecord) {
    HostBridge bridge;
    ASSERT_TRUE(bridge.configure(kFullConfiguration).success);
    const MethodEnvelope reply = bridge.configure("{}");
    EXPECT_TRUE(reply.success) << reply.message;
    const ModuleKeys expected =
        mergeModuleKeys(mergeModuleKeys(ModuleKeys{}, parseConfiguration(kFullConfiguration)), parseConfiguration("{}"));
    EXPECT_EQ(bridge.keys(), expected);
    EXPECT_EQ(bridge.keys().apiBaseUrl, "http://127.0.0.1:9");
}

TEST(HostBridge, ARefusedConfigurationGetsAnErrorAndKeepsTheRecord) {
    HostBridge bridge;
    ASSERT_TRUE(bridge.configure(kFullConfiguration).success);
    const ModuleKeys before = bridge.keys();
    const MethodEnvelope reply = bridge.configure(R"({"apiKey": "k2", "assessmentId": 7.5})");
    EXPECT_FALSE(reply.success);
    EXPECT_NE(reply.message.find("assessmentId"), std::string::npos) << reply.message;
    EXPECT_EQ(bridge.keys(), before);
}

// The key goes verbatim into the Authorization header: a control character in it would let the
// host's text add headers or whole requests on the wire.
struct ApiKeyCase {
    const char* name;
    std::string key;  // JSON-escaped
    bool accepted;
};

std::ostream& operator<<(std::ostream& out, const ApiKeyCase& c) {
    return out << c.name;
}

class HostApiKey : public ::testing::TestWithParam<ApiKeyCase> {};

TEST_P(HostApiKey, KeyWithAControlCharacterIsRefusedAndTheOldKeysStay) {
    const auto& c = GetParam();
    HostBridge bridge;
    ASSERT_TRUE(bridge.configure(kFullConfiguration).success);
    const ModuleKeys before = bridge.keys();

    const MethodEnvelope reply = bridge.configure(R"({"userId": "u2", "apiKey": ")" + c.key + R"("})");

    EXPECT_EQ(reply.success, c.accepted) << reply.message;
    if (c.accepted) {
        EXPECT_EQ(bridge.keys().userId, "u2");
        return;
    }
    EXPECT_EQ(bridge.keys(), before);
    EXPECT_NE(reply.message.find("apiKey"), std::string::npos) << reply.message;
    // The refusal names the field, never the secret.
    EXPECT_EQ(reply.message.find("k1-"), std::string::npos) << reply.message;
}

const ApiKeyCase apiKeyCases[] = {
    {"SmuggledRequest", R"(k1-\r\nContent-Length: 0\r\n\r\nGET /smuggled HTTP/1.1\r\nHost: 127.0.0.1)", false},
    {"ReplacedHost", R"(k1-\r\nHost: evil.example)", false},
    {"NulThenHeader", R"(k1-\u0000\r\nX-Injected: 1)", false},
    {"LoneLineFeed", R"(k1-\nX-Injected: 1)", false},
    {"Tab", R"(k1-\tx)", false},
    {"Escape", R"(k1-\u001b[0m)", false},
    {"Delete", R"(k1-\u007f)", false},
    {"PrintableAndNonAscii", R"(k1- with spaces, punctuation !#$%&'*+/=?^_`{|}~ and \u00e9)", true},
};

INSTANTIATE_TEST_SUITE_P(HostBridge, HostApiKey, ::testing::ValuesIn(apiKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// CPU time of this thread: other processes on a loaded machine do not count against a bound.
std::chrono::nanoseconds threadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The host's theme is converted on the UI thread while the module is on screen.
TEST(HostBridge, ThemeWithManyColoursIsTakenInLinearTime) {
    constexpr int kColours = 100000;
    std::string text = R"({"theme": {"colors": {)";
    for (int i = 0; i < kColours; ++i) {
        if (i) text += ',';
        text += "\"c" + std::to_string(i) + "\":\"#FF112233\"";
    }
    text += "}}}";
    HostBridge bridge;

    const auto start = threadCpuTime();
    const MethodEnvelope reply = bridge.configure(text);
    const auto took = threadCpuTime() - start;

    ASSERT_TRUE(reply.success) << reply.message;
    ASSERT_TRUE(bridge.keys().colorTheme);
    EXPECT_EQ(bridge.keys().colorTheme->size(), static_cast<std::size_t>(kColours));
    // Linear handling takes a fraction of this even under the sanitizers; a quadratic step, many seconds.
    EXPECT_LT(took, std::chrono::milliseconds(1500));
}

TEST(HostBridge, ArgumentThatIsNotATextFailsAndKeepsTheRecord) {
    HostBridge bridge;
    ASSERT_TRUE(bridge.configure(kFullConfiguration).success);
    const ModuleKeys before = bridge.keys();
    const MethodEnvelope reply = bridge.call("getResult", EncodableValue(std::int32_t{42}));
    EXPECT_FALSE(reply.success);
    EXPECT_EQ(bridge.keys(), before);
}

TEST(HostBridge, MalformedBytesGetAnErrorReply) {
    HostBridge bridge;
    const MethodEnvelope reply = bridge.callBytes({7, 3, 'g', 'e'});
    EXPECT_FALSE(reply.success);
    EXPECT_FALSE(reply.message.empty());
}

TEST(HostBridge, EveryConfigurationResetsTheCountersOtherMethodsDoNot) {
    HostBridge bridge;
    bridge.usage().incrementAssessmentsSubmitted();
    bridge.usage().incrementAssessmentsSubmitted();
    EXPECT_TRUE(bridge.replyBytes(encodeMethodCall({"somethingElse", EncodableValue("{}")})).empty());
    EXPECT_EQ(bridge.usage().state().assessmentsSubmitted, 2);
    EXPECT_FALSE(bridge.configure("{broken").success);
    EXPECT_EQ(bridge.usage().state(), UsageData{});
    bridge.usage().incrementWorkoutsStarted();
    EXPECT_TRUE(bridge.configure("{}").success);
    EXPECT_EQ(bridge.usage().state(), UsageData{});
}

TEST(HostBridge, ExitSendsTheUsageJsonAndLeaves) {
    HostBridge bridge;
    bridge.usage().incrementAssessmentsStarted();
    bridge.usage().incrementAssessmentsSubmitted();
    exitSDK(bridge.container);
    ASSERT_EQ(bridge.sentToHost.size(), 1u);
    EXPECT_EQ(bridge.sentToHost[0].channel, kHostChannelName);
    EXPECT_EQ(bridge.sentToHost[0].call.method, "receiveResult");
    EXPECT_EQ(std::get<std::string>(bridge.sentToHost[0].call.argument.variant()),
              R"({"assessmentsStarted":1,"assessmentsSubmitted":1,"exercisesViewed":0,"workoutsStarted":0,"workoutsCompleted":0})");
    EXPECT_EQ(bridge.exit.leaves, 1);
}

// A method channel answers a method it does not have with an empty reply ("not implemented"), so
// a host finds its misspelt call instead of a success that did nothing.
TEST(HostBridge, AMethodTheModuleDoesNotHaveIsNotImplemented) {
    HostBridge bridge;
    ASSERT_TRUE(bridge.configure(kFullConfiguration).success);
    const ModuleKeys before = bridge.keys();
    for (const char* method : {"getresult", "GetResult", "getResult ", "receiveResult", ""}) {
        SCOPED_TRACE(method);
        EXPECT_TRUE(bridge.replyBytes(encodeMethodCall({method, EncodableValue("{}")})).empty());
        EXPECT_EQ(bridge.keys(), before);
    }
}

TEST(HostBridge, AChannelWithoutAHandlerAnswersNotImplemented) {
    BinaryHostChannel channel(kHostChannelName, nullptr);
    std::optional<BinaryHostChannel::Bytes> reply;
    channel.receiveFromHost(encodeMethodCall({"getResult", EncodableValue("{}")}),
                            [&](BinaryHostChannel::Bytes bytes) { reply = std::move(bytes); });
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->empty());
}

// A host may leave from inside its handling of "receiveResult", or from its leave callback: that is
// the leave already under way, not a new one (which would send the usage again, and again).
TEST(HostBridge, AnExitAskedForDuringTheExitIsTheSameExit) {
    for (const bool fromLeave : {false, true}) {
        SCOPED_TRACE(fromLeave ? "from the leave callback" : "from the receiveResult handler");
        HostBridge bridge;
        int nested = 0;
        std::function<void()> leaveAgain = [&] {
            if (++nested < 5) exitSDK(bridge.container);
        };
        (fromLeave ? bridge.exit.duringLeave : bridge.whileHostHandles) = leaveAgain;
        exitSDK(bridge.container);
        EXPECT_EQ(bridge.sentToHost.size(), 1u);
        EXPECT_EQ(bridge.exit.leaves, 1);

        // Once it is over, the next close is a leave of its own.
        bridge.whileHostHandles = nullptr;
        bridge.exit.duringLeave = nullptr;
        exitSDK(bridge.container);
        EXPECT_EQ(bridge.sentToHost.size(), 2u);
        EXPECT_EQ(bridge.exit.leaves, 2);
    }
}

TEST(HostBridge, ExitLeavesEvenWhenTheHostNeverAnswers) {
    HostBridge bridge;
    bridge.answerHost = false;
    exitSDK(bridge.container);
    EXPECT_EQ(bridge.exit.leaves, 1);
}

TEST(HostBridge, ThemeUnitsFollowTheirMapsAndRestoreDefaults) {
    HostBridge bridge;
    std::vector<ColorTheme> colours;
    auto sub = bridge.container.listen<ColorTheme>(colorThemeNotifierProvider,
                                                   [&](const ColorTheme& t) { colours.push_back(t); });
    ASSERT_TRUE(bridge.configure(kFullConfiguration).success);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours.back().assessments.color(), Color(0xFFFF0000));
    EXPECT_EQ(bridge.container.read<TextTheme>(textThemeNotifierProvider).titleLarge.size, 20);
    ASSERT_TRUE(bridge.configure(R"({"apiKey": "k"})").success);
    EXPECT_EQ(colours.back(), ColorTheme{});
    EXPECT_EQ(bridge.container.read<TextTheme>(textThemeNotifierProvider), defaultTextTheme());
}

}  // namespace
}  // namespace kinlo
