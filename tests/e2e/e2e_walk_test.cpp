#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "child_process.h"

namespace kinlo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::json;

constexpr const char* kZeroUsage =
    R"({"assessmentsStarted":0,"assessmentsSubmitted":0,"exercisesViewed":0,"workoutsStarted":0,)"
    R"("workoutsCompleted":0})";
constexpr auto kHostTimeout = 90s;

// The host the walks run in: kinlo-host (the static module) unless KINLO_E2E_HOST names another, as
// kinlo-host-shared (the same host over libkinlo_module.so and its C API only).
fs::path hostExe() {
    const char* chosen = std::getenv("KINLO_E2E_HOST");
    return chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::path(KINLO_HOST_EXE);
}

struct HostRun {
    std::optional<int> exitCode;
    std::string out;
    std::string err;
    fs::path dir;
};

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(prefix)) found.push_back(line.substr(prefix.size()));
    }
    return found;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A loopback port that nothing listens on: bound once by us, then released.
int closedPort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket < 0 || bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no free loopback port");
    }
    close(socket);
    return ntohs(address.sin_port);
}

// Each test gets a folder of its own under the build tree, and the demo backend when it asks.
class E2eWalk : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        _dir = fs::path(KINLO_E2E_OUT) / hostExe().filename() / name;
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
            FAIL() << "kinlo-host needs a display: run the suite under xvfb-run -a";
        }
    }

    std::string startBackend() {
        _backend = std::make_unique<ChildProcess>(ChildProcess::Launch{
            .argv = {KINLO_BACKEND_EXE, "--port", "0", "--record", (_dir / "requests.jsonl").string()},
            .workingDir = _dir,
            .environment = {},
            .stdoutFile = _dir / "backend.out",
            .stderrFile = _dir / "backend.err"});
        const auto url = _backend->waitForLine(_dir / "backend.out", "listening on ", 20s);
        if (!url) throw std::runtime_error("the demo backend did not start: " + readText(_dir / "backend.err"));
        return *url;
    }

    // Runs kinlo-host on `walk` (a file of walks/ or a path) with the demo configuration for `backendUrl`.
    HostRun runHost(const fs::path& walk, const std::string& backendUrl, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv{hostExe().string(), "--backend", backendUrl, "--script", walk.string(), "--cache-dir",
                                      (_dir / "cache").string(), "--font-dir", KINLO_E2E_FONT_DIR};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ChildProcess host(ChildProcess::Launch{
            .argv = argv,
            .workingDir = _dir,
            .environment = {{"QSG_RHI_BACKEND", "opengl"}, {"QT_QUICK_CONTROLS_STYLE", "Basic"}},
            .stdoutFile = _dir / "host.out",
            .stderrFile = _dir / "host.err"});
        HostRun run;
        run.exitCode = host.waitForExit(kHostTimeout);
        host.kill();
        run.out = readText(_dir / "host.out");
        run.err = readText(_dir / "host.err");
        run.dir = _dir;
        return run;
    }

    std::vector<Json> recordedRequests() const {
        std::vector<Json> requests;
        std::istringstream lines(readText(_dir / "requests.jsonl"));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) requests.push_back(Json::parse(line));
        }
        return requests;
    }

    fs::path _dir;
    std::unique_ptr<ChildProcess> _backend;
};

// The output of a run, for failure messages.
std::string transcript(const HostRun& run) {
    return "\n--- kinlo-host stdout:\n" + run.out + "--- kinlo-host stderr:\n" + run.err + "--- in " +
           run.dir.string();
}

void expectLeftWithZeroUsage(const HostRun& run) {
    ASSERT_TRUE(run.exitCode.has_value()) << "kinlo-host did not exit" << transcript(run);
    EXPECT_EQ(*run.exitCode, 0) << transcript(run);
    EXPECT_EQ(linesStartingWith(run.out, "receiveResult: "), std::vector<std::string>{kZeroUsage})
        << transcript(run);
}

TEST_F(E2eWalk, DashboardToHealthScoreAndOut) {
    const std::string backend = startBackend();
    const HostRun run = runHost(fs::path(KINLO_E2E_WALKS) / "health_score.walk", backend);
    expectLeftWithZeroUsage(run);
    EXPECT_TRUE(fs::exists(_dir / "screenshots" / "03-all-flags.png")) << transcript(run);

    const std::vector<Json> requests = recordedRequests();
    for (const std::string path : {"/api/v1/movement_health/score", "/api/v1/body_segments/user_body_flags"}) {
        const auto request = std::find_if(requests.begin(), requests.end(),
                                          [&](const Json& entry) { return entry.at("path") == path; });
        ASSERT_NE(request, requests.end()) << path << " was never requested";
        EXPECT_EQ(request->at("method"), "GET") << path;
        EXPECT_EQ(request->at("query").value("user_id", ""), "demo-user") << path;
        std::string authorization;
        for (const auto& [name, value] : request->at("headers").items()) {
            if (lower(name) == "authorization") authorization = value.get<std::string>();
        }
        EXPECT_EQ(authorization, "Apikey demo-key") << path;
    }
    // The score is asked for before the flags.
    const auto indexOf = [&](const std::string& path) {
        return std::find_if(requests.begin(), requests.end(),
                            [&](const Json& entry) { return entry.at("path") == path; }) -
               requests.begin();
    };
    EXPECT_LT(indexOf("/api/v1/movement_health/score"), indexOf("/api/v1/body_segments/user_body_flags"));
}

// How many requests of `path` the backend received.
long requestsOf(const std::vector<Json>& requests, const std::string& path) {
    return std::count_if(requests.begin(), requests.end(), [&](const Json& entry) { return entry.at("path") == path; });
}

TEST_F(E2eWalk, SwipeDoubleTapAndDragOnASmallPhone) {
    const std::string backend = startBackend();
    const HostRun run = runHost(fs::path(KINLO_E2E_WALKS) / "small_phone_gestures.walk", backend);
    expectLeftWithZeroUsage(run);
    EXPECT_TRUE(fs::exists(_dir / "screenshots" / "03-dragged.png")) << transcript(run);
    // The double tap opened one health score page, which loaded once.
    const std::vector<Json> requests = recordedRequests();
    EXPECT_EQ(requestsOf(requests, "/api/v1/movement_health/score"), 1) << transcript(run);
    EXPECT_EQ(requestsOf(requests, "/api/v1/body_segments/user_body_flags"), 1) << transcript(run);
}

TEST_F(E2eWalk, BackgroundAndBackOnAFastClock) {
    const std::string backend = startBackend();
    const HostRun run = runHost(fs::path(KINLO_E2E_WALKS) / "background_and_back.walk", backend);
    expectLeftWithZeroUsage(run);
    EXPECT_EQ(linesStartingWith(run.err, "kinlo-host: application state "),
              (std::vector<std::string>{"inactive", "suspended", "active"}))
        << transcript(run);
    EXPECT_EQ(requestsOf(recordedRequests(), "/api/v1/movement_health/score"), 1) << transcript(run);
}

// Writes the demo configuration for the backend, with `extra` over it, as `file` in the test's folder.
void writeConfiguration(const fs::path& file, const std::string& backend, const Json& extra) {
    Json configuration = {{"apiKey", "demo-key"}, {"userId", "demo-user"}, {"apiBaseUrl", backend}};
    for (const auto& [key, value] : extra.items()) configuration[key] = value;
    std::ofstream(file) << configuration.dump();
}

// The paths of the GET requests to the exercises by id, in the order they were made.
std::vector<std::string> exerciseRequests(const std::vector<Json>& requests) {
    std::vector<std::string> paths;
    for (const Json& request : requests) {
        const std::string path = request.at("path");
        if (path.starts_with("/api/v1/partner_exercises/")) paths.push_back(path);
    }
    return paths;
}

// The list to an exercise, its end to the preview and the next exercise in the same place on the
// stack; the usage record still counts no viewed exercise (nothing increments it).
TEST_F(E2eWalk, PrescriptionsListToTheNextExerciseThroughThePreview) {
    const std::string backend = startBackend();
    writeConfiguration(_dir / "prescriptions_start.json", backend, {{"startingPage", "prescriptions"}});
    const HostRun run = runHost(fs::path(KINLO_E2E_WALKS) / "prescriptions.walk", backend);
    expectLeftWithZeroUsage(run);
    for (const char* shot : {"01-list.png", "02-playing.png", "03-preview.png", "04-next.png"})
        EXPECT_TRUE(fs::exists(_dir / "screenshots" / shot)) << shot << transcript(run);
    const std::vector<Json> requests = recordedRequests();
    EXPECT_EQ(requestsOf(requests, "/api/v1/body_segments/body_segment_exercises"), 1) << transcript(run);
    EXPECT_EQ(exerciseRequests(requests),
              (std::vector<std::string>{"/api/v1/partner_exercises/208", "/api/v1/partner_exercises/207"}))
        << transcript(run);
    EXPECT_EQ(linesStartingWith(run.err, "kinlo-host: application state "),
              (std::vector<std::string>{"inactive", "suspended", "active"}))
        << transcript(run);
}

TEST_F(E2eWalk, AnExerciseWithoutAudioPlaysAndPauses) {
    const std::string backend = startBackend();
    writeConfiguration(_dir / "prescriptions_start.json", backend, {{"startingPage", "prescriptions"}});
    const HostRun run = runHost(fs::path(KINLO_E2E_WALKS) / "prescription_without_audio.walk", backend);
    expectLeftWithZeroUsage(run);
    EXPECT_EQ(exerciseRequests(recordedRequests()), std::vector<std::string>{"/api/v1/partner_exercises/209"})
        << transcript(run);
}

// Every step of the relief flow sends the node it leaves and every answer given so far, in order.
TEST_F(E2eWalk, ReliefFlowSendsEveryAnswerSoFarAtEachStep) {
    const std::string backend = startBackend();
    writeConfiguration(_dir / "relief_start.json", backend, {{"startingPage", "relief"}, {"reliefId", 1}});
    const HostRun run = runHost(fs::path(KINLO_E2E_WALKS) / "relief.walk", backend);
    expectLeftWithZeroUsage(run);
    EXPECT_TRUE(fs::exists(_dir / "screenshots" / "04-success.png")) << transcript(run);

    std::vector<std::string> bodies;
    for (const Json& request : recordedRequests()) {
        if (request.at("path") != "/api/v1/relief/1/next_page") continue;
        EXPECT_EQ(request.at("method"), "POST");
        bodies.push_back(request.at("body").get<std::string>());
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{
                          R"({"current_node":0,"assessment_values":{}})",
                          R"({"current_node":1,"assessment_values":{"107":"2"}})",
                          R"({"current_node":3,"assessment_values":{"107":"2"}})",
                          R"({"current_node":4,"assessment_values":{"107":"2","106":"3"}})",
                          R"({"current_node":5,"assessment_values":{"107":"2","106":"3"}})",
                          R"({"current_node":6,"assessment_values":{"107":"2","106":"3"}})",
                      }))
        << transcript(run);
    // Answers in the flow are collected, never submitted.
    EXPECT_EQ(requestsOf(recordedRequests(), "/api/v1/assessment_values"), 0) << transcript(run);
}

struct RefusedStart {
    std::string name;
    std::string script;
    std::vector<std::string> arguments;
    int exitCode;
    std::string stderrHas;
};

void PrintTo(const RefusedStart& start, std::ostream* os) { *os << start.name; }

class E2eRefusedStart : public E2eWalk, public ::testing::WithParamInterface<RefusedStart> {};

// A time scale the module cannot run with stops kinlo-host before the module shows anything.
TEST_P(E2eRefusedStart, ExitsWithoutRunningTheWalk) {
    const RefusedStart& start = GetParam();
    std::ofstream(_dir / "walk.txt") << start.script;
    const HostRun run =
        runHost(_dir / "walk.txt", "http://127.0.0.1:" + std::to_string(closedPort()), start.arguments);
    ASSERT_TRUE(run.exitCode.has_value()) << "kinlo-host did not exit" << transcript(run);
    EXPECT_EQ(*run.exitCode, start.exitCode) << transcript(run);
    EXPECT_NE(run.err.find(start.stderrHas), std::string::npos) << transcript(run);
    EXPECT_TRUE(linesStartingWith(run.out, "receiveResult: ").empty()) << transcript(run);
}

INSTANTIATE_TEST_SUITE_P(
    TimeScales, E2eRefusedStart,
    ::testing::Values(
        RefusedStart{"TooFast", "time-scale 5000\nexit\n", {}, 1,
                     "kinlo-host: the module refused its start options (time scale 5000)"},
        RefusedStart{"TooSlow", "time-scale 0.00001\nexit\n", {}, 1, "the module refused its start options"},
        RefusedStart{"FlagOverridesTheScript", "time-scale 20\nexit\n", {"--time-scale", "5000"}, 1,
                     "(time scale 5000)"},
        RefusedStart{"ZeroOnTheCommandLine", "exit\n", {"--time-scale", "0"}, 2, "must be above 0"},
        RefusedStart{"ZeroInTheScript", "time-scale 0\nexit\n", {}, 1, "script: line 1: the time scale must be above 0"}),
    [](const auto& info) { return info.param.name; });

TEST_F(E2eWalk, UnreachableBackendShowsTheErrorScreen) {
    const HostRun run = runHost(fs::path(KINLO_E2E_WALKS) / "health_score_unreachable.walk",
                                "http://127.0.0.1:" + std::to_string(closedPort()));
    expectLeftWithZeroUsage(run);
    EXPECT_TRUE(fs::exists(_dir / "screenshots" / "01-error.png")) << transcript(run);
}

struct FailingStep {
    std::string name;
    std::string script;
    std::string stderrLine;  // the "script: line N: ..." report expected
};

void PrintTo(const FailingStep& step, std::ostream* os) { *os << step.name; }

class E2eFailingStep : public E2eWalk, public ::testing::WithParamInterface<FailingStep> {};

// A step that fails stops the walk with exit code 1, says which line and why, and leaves failure.png.
TEST_P(E2eFailingStep, ExitsOneWithTheLineAndAFailureScreenshot) {
    const FailingStep& step = GetParam();
    std::ofstream(_dir / "broken.json") << "{\"apiKey\": ";
    std::ofstream(_dir / "walk.txt") << step.script;
    const HostRun run = runHost(_dir / "walk.txt", "http://127.0.0.1:" + std::to_string(closedPort()));
    ASSERT_TRUE(run.exitCode.has_value()) << "kinlo-host did not exit" << transcript(run);
    EXPECT_EQ(*run.exitCode, 1) << transcript(run);
    EXPECT_NE(run.err.find(step.stderrLine), std::string::npos) << transcript(run);
    EXPECT_TRUE(fs::exists(_dir / "shots" / "failure.png")) << transcript(run);
    EXPECT_TRUE(linesStartingWith(run.out, "receiveResult: ").empty()) << transcript(run);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, E2eFailingStep,
    ::testing::Values(
        FailingStep{"WaitTimesOut", "screenshot shots/start.png\nwait text:No such words 300\n",
                    "script: line 2: text \"No such words\" did not show within 300 ms"},
        FailingStep{"ShownTextIsNotExpected",
                    "wait text:kinlo Health Score\nscreenshot shots/start.png\nexpect-not text:kinlo Health Score\n",
                    "script: line 3: text \"kinlo Health Score\" is shown"},
        FailingStep{"RefusedConfiguration", "screenshot shots/start.png\nconfigure broken.json\n",
                    "script: line 2: the module refused the configuration"}),
    [](const auto& info) { return info.param.name; });

struct AssessmentWalk {
    std::string name;
    std::string walk;
    std::string config;
    Json configuration;  // over the demo keys; apiBaseUrl is the backend's
    std::string usage;
    std::vector<std::string> submissions;  // the bodies POSTed to /api/v1/assessment_values, in order
    std::string screenshot;
    // "METHOD /path" requests the walk depends on, each made at least once and answered with that status.
    std::vector<std::pair<std::string, int>> answered = {};
};

void PrintTo(const AssessmentWalk& walk, std::ostream* os) { *os << walk.name; }

std::string usageJson(int started, int submitted) {
    return R"({"assessmentsStarted":)" + std::to_string(started) + R"(,"assessmentsSubmitted":)" +
           std::to_string(submitted) + R"(,"exercisesViewed":0,"workoutsStarted":0,"workoutsCompleted":0})";
}

class E2eAssessmentWalk : public E2eWalk, public ::testing::WithParamInterface<AssessmentWalk> {};

// Each assessment flow against the demo backend: what the backend stored and the usage the module
// reported when the walk left it.
TEST_P(E2eAssessmentWalk, SubmitsWhatTheUserAnsweredAndCountsIt) {
    const AssessmentWalk& walk = GetParam();
    const std::string backend = startBackend();
    writeConfiguration(_dir / walk.config, backend, walk.configuration);

    const HostRun run = runHost(fs::path(KINLO_E2E_WALKS) / walk.walk, backend);
    ASSERT_TRUE(run.exitCode.has_value()) << "kinlo-host did not exit" << transcript(run);
    EXPECT_EQ(*run.exitCode, 0) << transcript(run);
    EXPECT_EQ(linesStartingWith(run.out, "receiveResult: "), std::vector<std::string>{walk.usage}) << transcript(run);
    EXPECT_TRUE(fs::exists(_dir / "screenshots" / walk.screenshot)) << transcript(run);

    std::vector<std::string> bodies;
    for (const Json& request : recordedRequests()) {
        if (request.at("path") != "/api/v1/assessment_values" || request.at("method") != "POST") continue;
        // As sent, byte for byte: the member order matters.
        bodies.push_back(request.at("body").get<std::string>());
    }
    EXPECT_EQ(bodies, walk.submissions) << transcript(run);

    for (const auto& [request, status] : walk.answered) {
        std::vector<int> statuses;
        for (const Json& entry : recordedRequests()) {
            if (entry.at("method").get<std::string>() + " " + entry.at("path").get<std::string>() == request)
                statuses.push_back(entry.at("status").get<int>());
        }
        EXPECT_FALSE(statuses.empty()) << request << " was never made" << transcript(run);
        for (const int answeredWith : statuses) EXPECT_EQ(answeredWith, status) << request << transcript(run);
    }
}

const Json kCatalogueStart = {{"startingPage", "assessments"}};

INSTANTIATE_TEST_SUITE_P(
    Flows, E2eAssessmentWalk,
    ::testing::Values(
        AssessmentWalk{"SingleAssessment", "single_assessment.walk", "assessments_start.json", kCatalogueStart,
                       usageJson(1, 1), {R"([{"user_id":"demo-user","assessment_values":{"107":"2"}}])"},
                       "04-marked.png"},
        AssessmentWalk{"TwoSided", "two_sided_assessment.walk", "assessments_start.json", kCatalogueStart,
                       usageJson(1, 1),
                       {R"([{"user_id":"demo-user","assessment_values":{"104":{"left_value":"3","right_value":"1"}}}])"},
                       "03-complete.png"},
        AssessmentWalk{"Series", "assessment_series.walk", "assessments_start.json", kCatalogueStart, usageJson(1, 1),
                       {R"([{"user_id":"demo-user","assessment_values":{"101":"5","102":"2","103":"2"}}])"},
                       "03-complete.png"},
        AssessmentWalk{"SeriesLeftOnQuestionThree", "assessment_series_leave.walk", "assessments_start.json",
                       kCatalogueStart, usageJson(2, 0), {}, "02-again.png"},
        // A 404 on the one assessment: the error screen, and the module still leaves properly.
        AssessmentWalk{"UnknownAssessment", "assessment_not_found.walk", "assessment_not_found.json",
                       {{"startingPage", "assessment"}, {"assessmentId", 999}}, kZeroUsage, {}, "01-error.png",
                       {{"GET /api/v1/assessments/999", 404}}}),
    [](const auto& info) { return info.param.name; });


struct WorkoutWalk {
    std::string name;
    std::string walk;
    std::string config;
    Json configuration;  // over the demo keys; apiBaseUrl is the backend's
    int started;
    int completed;
    // The workout requests, in the order they were made: path and the query's keys in order. Those
    // after the first `ordered` may reach the backend in any order (they are sent together).
    std::vector<std::pair<std::string, std::vector<std::string>>> workoutRequests;
    std::size_t ordered;
    std::vector<std::string> screenshots;
};

void PrintTo(const WorkoutWalk& walk, std::ostream* os) { *os << walk.name; }

// The keys of a request target's query, in the order sent.
std::vector<std::string> queryKeys(const std::string& target) {
    std::vector<std::string> keys;
    const auto question = target.find('?');
    if (question == std::string::npos) return keys;
    std::istringstream pairs(target.substr(question + 1));
    for (std::string pair; std::getline(pairs, pair, '&');) {
        std::string key = pair.substr(0, pair.find('='));
        // Brackets arrive percent-encoded.
        for (auto [from, to] : {std::pair{"%5B", "["}, std::pair{"%5D", "]"}, std::pair{"%5b", "["}, std::pair{"%5d", "]"}}) {
            for (auto at = key.find(from); at != std::string::npos; at = key.find(from)) key.replace(at, 3, to);
        }
        keys.push_back(key);
    }
    return keys;
}

class E2eWorkoutWalk : public E2eWalk, public ::testing::WithParamInterface<WorkoutWalk> {};

// A workout from its first screen to the end of the walk: the workout requests the backend got and
// the usage the module reported on leaving.
TEST_P(E2eWorkoutWalk, FetchesTheWorkoutPlaysItAndCountsIt) {
    const WorkoutWalk& walk = GetParam();
    const std::string backend = startBackend();
    writeConfiguration(_dir / walk.config, backend, walk.configuration);

    const HostRun run = runHost(fs::path(KINLO_E2E_WALKS) / walk.walk, backend);
    ASSERT_TRUE(run.exitCode.has_value()) << "kinlo-host did not exit" << transcript(run);
    EXPECT_EQ(*run.exitCode, 0) << transcript(run);
    const std::string usage = R"({"assessmentsStarted":0,"assessmentsSubmitted":0,"exercisesViewed":0,"workoutsStarted":)" +
                              std::to_string(walk.started) + R"(,"workoutsCompleted":)" +
                              std::to_string(walk.completed) + "}";
    EXPECT_EQ(linesStartingWith(run.out, "receiveResult: "), std::vector<std::string>{usage}) << transcript(run);
    for (const std::string& shot : walk.screenshots)
        EXPECT_TRUE(fs::exists(_dir / "screenshots" / shot)) << shot << transcript(run);

    std::vector<std::pair<std::string, std::vector<std::string>>> made;
    for (const Json& request : recordedRequests()) {
        const std::string path = request.at("path").get<std::string>();
        if (!path.starts_with("/api/v1/workout_templates") && !path.starts_with("/api/v1/exercises")) continue;
        EXPECT_EQ(request.at("method"), "GET") << path;
        EXPECT_EQ(request.at("status"), 200) << path << transcript(run);
        made.emplace_back(path, queryKeys(request.at("target").get<std::string>()));
    }
    auto expected = walk.workoutRequests;
    if (made.size() == expected.size()) {
        std::sort(made.begin() + static_cast<std::ptrdiff_t>(walk.ordered), made.end());
        std::sort(expected.begin() + static_cast<std::ptrdiff_t>(walk.ordered), expected.end());
    }
    EXPECT_EQ(made, expected) << transcript(run);
}

using Keys = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Sessions, E2eWorkoutWalk,
    ::testing::Values(
        // Builder questions on entry, again after the two-second wait (cleared for the next visit),
        // then the workout of the four answers; played to the end.
        WorkoutWalk{"BuilderToComplete",
                    "workout_builder.walk",
                    "workout_start.json",
                    {{"startingPage", "workout"}},
                    1,
                    1,
                    {{"/api/v1/workout_templates/attributes", {}},
                     {"/api/v1/exercises/equipment", {}},
                     {"/api/v1/workout_templates/attributes", {}},
                     {"/api/v1/workout_templates/generate_workout_from_attributes",
                      Keys{"duration", "area_of_body", "modality", "user_id", "available_equipment[3]"}},
                     {"/api/v1/exercises/equipment", {}}},
                    2,
                    {"05-overview.png", "05-exercise-dialog.png", "08-exercise.png", "09-complete.png"}},
        // The recommended list, then all templates; the chosen template's workout; left on move 1.
        WorkoutWalk{"PremadeLeftAnyway",
                    "workout_premade_leave.walk",
                    "workout_minis_start.json",
                    {{"startingPage", "minis"},
                     {"workout_categories",
                      Json::array({{{"name", "Legs"}, {"tags", {"legs"}}},
                                   {{"name", "Core"}, {"tags", {"core", "Legs"}}},
                                   {{"name", "Nothing"}, {"tags", {"Mobility"}}}})}},
                    1,
                    0,
                    {{"/api/v1/workout_templates/list", Keys{"tags"}},
                     {"/api/v1/workout_templates/list", {}},
                     {"/api/v1/workout_templates/12/generate_workout", Keys{"user_id"}}},
                    3,
                    {"01-sessions.png", "03-exercise.png", "04-leave-dialog.png"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kinlo::e2e
