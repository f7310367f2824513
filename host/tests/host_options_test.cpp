#include "host_options.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace kinlo::host {
namespace {

HostOptions parse(std::vector<std::string_view> arguments) { return parseHostOptions(arguments); }

struct OptionsCase {
    std::vector<std::string_view> arguments;
    HostOptions expected;
};

class ParseOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ParseOptions, ReadsTheCommandLine) { EXPECT_EQ(parse(GetParam().arguments), GetParam().expected); }

HostOptions with(auto change) {
    HostOptions options;
    change(options);
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ParseOptions,
    ::testing::Values(
        OptionsCase{{}, HostOptions{}},
        OptionsCase{{"--config", "c.json", "--script", "walk.txt"},
                    with([](HostOptions& o) {
                        o.configFile = "c.json";
                        o.scriptFile = "walk.txt";
                    })},
        OptionsCase{{"--backend", "http://127.0.0.1:4000", "--headless"},
                    with([](HostOptions& o) {
                        o.backendUrl = "http://127.0.0.1:4000";
                        o.headless = true;
                    })},
        OptionsCase{{"--exit-after-first-frame", "--first-frame-of", "text:Test your moves"},
                    with([](HostOptions& o) {
                        o.exitAfterFirstFrame = true;
                        o.firstFrameOf = Selector{Selector::Kind::text, "Test your moves"};
                    })},
        OptionsCase{{"--screenshot-first", "first.png", "--cache-dir", "/tmp/c", "--font-dir", "/tmp/f"},
                    with([](HostOptions& o) {
                        o.screenshotFirst = "first.png";
                        o.cacheDir = "/tmp/c";
                        o.fontDir = "/tmp/f";
                    })},
        OptionsCase{{"--time-scale", "12.5"}, with([](HostOptions& o) { o.timeScale = 12.5; })},
        OptionsCase{{"--help"}, with([](HostOptions& o) { o.help = true; })}));

struct BadOptionsCase {
    std::vector<std::string_view> arguments;
    std::string messageContains;
};

class RejectOptions : public ::testing::TestWithParam<BadOptionsCase> {};

TEST_P(RejectOptions, SaysWhy) {
    try {
        parse(GetParam().arguments);
        FAIL() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().messageContains), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    BadCommandLines, RejectOptions,
    ::testing::Values(BadOptionsCase{{"--config"}, "missing value after --config"},
                      BadOptionsCase{{"--fast"}, "unknown argument \"--fast\""},
                      BadOptionsCase{{"--backend", "127.0.0.1:8080"}, "http:// or https://"},
                      BadOptionsCase{{"--config", "c.json", "--backend", "http://x"}, "--backend only applies"},
                      BadOptionsCase{{"--first-frame-of", "Test"}, "--first-frame-of: expected text:"},
                      BadOptionsCase{{"--script", "s", "--exit-after-first-frame"}, "exclude each other"},
                      BadOptionsCase{{"--time-scale"}, "missing value after --time-scale"},
                      BadOptionsCase{{"--time-scale", "0"}, "--time-scale: the time scale must be above 0"},
                      BadOptionsCase{{"--time-scale", "ten"}, "--time-scale: the time scale must be a number"}));

TEST(DemoConfiguration, OpensTheDashboardForTheDemoUserOnTheGivenBackend) {
    const std::string url = "http://127.0.0.1:5555/with \"quote\"";
    auto json = nlohmann::ordered_json::parse(demoConfiguration(url));
    // The categories are checked against the demo backend's templates in the backend's tests.
    ASSERT_TRUE(json["workout_categories"].is_array());
    json.erase("workout_categories");
    EXPECT_EQ(json, (nlohmann::ordered_json{{"apiKey", "demo-key"},
                                            {"userId", "demo-user"},
                                            {"startingPage", "movement-health-dashboard"},
                                            {"apiBaseUrl", url}}));
}

}  // namespace
}  // namespace kinlo::host
