#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "fixtures.h"
#include "options.h"
#include "server.h"

namespace kinlo::demo {
namespace {

struct CommandLineCase {
    std::string name;
    std::vector<std::string_view> arguments;
    std::function<void(const CommandLine&)> expect;
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ReadsTheOptions) {
    GetParam().expect(parseCommandLine(GetParam().arguments));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"Defaults",
                        {},
                        [](const CommandLine& line) {
                            EXPECT_EQ(line.options.port, 0);
                            EXPECT_EQ(line.options.host, "127.0.0.1");
                            EXPECT_EQ(line.options.apiKey, "demo-key");
                            EXPECT_FALSE(line.options.recordFile);
                            EXPECT_FALSE(line.help);
                        }},
        CommandLineCase{"Everything",
                        {"--port", "8080", "--host", "0.0.0.0", "--api-key", "k 1", "--record",
                         "/tmp/r.jsonl", "--media-dir", "/tmp/m", "--fixtures", "/tmp/f"},
                        [](const CommandLine& line) {
                            EXPECT_EQ(line.options.port, 8080);
                            EXPECT_EQ(line.options.host, "0.0.0.0");
                            EXPECT_EQ(line.options.apiKey, "k 1");
                            EXPECT_EQ(line.options.recordFile, std::filesystem::path("/tmp/r.jsonl"));
                            EXPECT_EQ(line.options.mediaDir, std::filesystem::path("/tmp/m"));
                            EXPECT_EQ(line.options.fixturesDir, std::filesystem::path("/tmp/f"));
                        }},
        CommandLineCase{"Help", {"--help"}, [](const CommandLine& line) { EXPECT_TRUE(line.help); }}),
    [](const auto& info) { return info.param.name; });

class BadCommandLineTest : public ::testing::TestWithParam<std::vector<std::string_view>> {};

TEST_P(BadCommandLineTest, IsAUsageError) {
    EXPECT_THROW(parseCommandLine(GetParam()), UsageError);
}

INSTANTIATE_TEST_SUITE_P(Lines, BadCommandLineTest,
                         ::testing::Values(std::vector<std::string_view>{"--port"},
                                           std::vector<std::string_view>{"--port", "http"},
                                           std::vector<std::string_view>{"--port", "65536"},
                                           std::vector<std::string_view>{"--port", "-1"},
                                           std::vector<std::string_view>{"--port", "80x"},
                                           std::vector<std::string_view>{"--verbose", "1"},
                                           std::vector<std::string_view>{"stray"}));

TEST(PortTest, APortInUseIsAnErrorNotAShare) {
    DemoServer first{ServerOptions{}};
    ServerOptions options;
    options.port = first.start();
    DemoServer second(options);
    EXPECT_THROW(second.start(), std::runtime_error);
}

// A copy of the shipped fixtures with one file altered, to check that bad content stops the start.
using Breakage = std::function<void(const std::filesystem::path& file)>;

Breakage edited(std::function<void(Json&)> change) {
    return [change](const std::filesystem::path& file) {
        Json content = loadFixture(file.parent_path(), file.filename().string());
        change(content);
        std::ofstream(file, std::ios::trunc) << content.dump();
    };
}

Breakage truncated() {
    return [](const std::filesystem::path& file) {
        std::ofstream(file, std::ios::trunc) << R"({"assessments": [)";
    };
}

Breakage removed() {
    return [](const std::filesystem::path& file) { std::filesystem::remove(file); };
}

struct BrokenFixture {
    std::string name;
    std::string file;
    Breakage breakIt;
    std::string expectedInMessage;
};

class BrokenFixtureTest : public ::testing::TestWithParam<BrokenFixture> {
protected:
    void SetUp() override {
        _dir = std::filesystem::temp_directory_path() /
               ("kinlo_fixtures_" + std::to_string(::getpid()) + "_" + GetParam().name);
        std::filesystem::remove_all(_dir);
        std::filesystem::copy(ServerOptions{}.fixturesDir, _dir);
    }
    void TearDown() override { std::filesystem::remove_all(_dir); }

    std::filesystem::path _dir;
};

TEST_P(BrokenFixtureTest, StopsTheStartNamingTheProblem) {
    GetParam().breakIt(_dir / GetParam().file);
    ServerOptions options;
    options.fixturesDir = _dir;
    try {
        DemoServer server(options);
        FAIL() << "the server started on a broken " << GetParam().file;
    } catch (const FixtureError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().expectedInMessage), std::string::npos)
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, BrokenFixtureTest,
    ::testing::Values(
        BrokenFixture{"NotJson", "assessments.json", truncated(), "assessments.json"},
        BrokenFixture{"MissingFile", "health_score.json", removed(), "health_score.json"},
        BrokenFixture{"UnknownType", "assessments.json",
                      edited([](Json& f) { f["assessments"][0]["assessment_type"] = "Dropdown"; }),
                      "assessment 101"},
        BrokenFixture{"UnknownSeries", "assessments.json",
                      edited([](Json& f) { f["assessment_categories"][0]["assessment_series_ids"] = {77}; }),
                      "category 1"},
        BrokenFixture{"UnknownSegmentExercise", "prescriptions.json",
                      edited([](Json& f) { f["body_segments"][0]["exercise_ids"].push_back(999); }), "999"},
        BrokenFixture{"ReliefPageMissing", "relief.json",
                      edited([](Json& f) { f["reliefs"][0]["nodes"][1]["page"]["id"] = 999; }),
                      "relief 1 node 1"},
        BrokenFixture{"ReliefEdgeToNowhere", "relief.json",
                      edited([](Json& f) { f["reliefs"][0]["nodes"][0]["next"][0]["to"] = 55; }),
                      "relief 1 node 0"},
        BrokenFixture{"TemplateExerciseMissing", "workouts.json", edited([](Json& f) {
                          f["templates"][0]["blocks"][0]["exercises"][0]["exercise_id"] = 1;
                      }),
                      "template 11"},
        BrokenFixture{"FlagWithoutStatus", "health_score.json",
                      edited([](Json& f) { f["user_body_flags"][0].erase("status"); }), "status"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kinlo::demo
