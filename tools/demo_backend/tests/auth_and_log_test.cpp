#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "backend_fixture.h"

namespace kinlo::demo::testing {
namespace {

struct Endpoint {
    std::string method;
    std::string target;
    std::string body;
};

// Every request of the module's backend interface, each in a form the server answers with 200.
const std::vector<Endpoint> kEndpoints = {
    {"GET", "/api/v1/assessments", ""},
    {"GET", "/api/v1/assessments/101", ""},
    {"GET", "/api/v1/assessments_dimensions", ""},
    {"GET", "/api/v1/assessment_values?user_id=u1", ""},
    {"POST", "/api/v1/assessment_values", R"([{"user_id":"u1","assessment_values":{"101":"2"}}])"},
    {"GET", "/api/v1/partner_exercises/201", ""},
    {"GET", "/api/v1/body_segments/body_segment_exercises?user_id=u1&exclude_all_equipment=true", ""},
    {"POST", "/api/v1/relief/1/next_page", R"({"current_node":0,"assessment_values":{}})"},
    {"GET", "/api/v1/workout_templates/attributes", ""},
    {"GET", "/api/v1/exercises/equipment", ""},
    {"GET", "/api/v1/workout_templates/list", ""},
    {"GET", "/api/v1/workout_templates/generate_workout_from_attributes?user_id=u1", ""},
    {"GET", "/api/v1/workout_templates/12/generate_workout?user_id=u1", ""},
    {"GET", "/api/v1/movement_health/score?user_id=u1", ""},
    {"GET", "/api/v1/body_segments/user_body_flags?user_id=u1", ""},
};

class EndpointAuthTest : public BackendTest, public ::testing::WithParamInterface<Endpoint> {
protected:
    httplib::Result send(const httplib::Headers& headers) {
        const Endpoint& endpoint = GetParam();
        return endpoint.method == "GET" ? get(endpoint.target, headers)
                                        : post(endpoint.target, endpoint.body, "application/json", headers);
    }
};

TEST_P(EndpointAuthTest, RefusesRequestsWithoutTheKey) {
    const std::vector<httplib::Headers> refused = {
        {},
        {{"Authorization", "Apikey wrong-key"}},
        {{"Authorization", "demo-key"}},
        {{"Authorization", "Apikey  demo-key"}},
        {{"Authorization", "Bearer demo-key"}},
    };
    for (const auto& headers : refused) {
        const auto result = send(headers);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 401);
        const Json body = Json::parse(result->body, nullptr, false);
        EXPECT_EQ(body.value("success", Json()), Json(false));
        EXPECT_TRUE(body.value("error_message", Json()).is_string()) << result->body;
    }
}

TEST_P(EndpointAuthTest, AcceptsTheKeyUnderEitherHeaderSpelling) {
    for (const std::string name : {"Authorization", "authorization"}) {
        const auto result = send({{name, "Apikey demo-key"}});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200) << name << ": " << result->body;
    }
}

INSTANTIATE_TEST_SUITE_P(AllEndpoints, EndpointAuthTest, ::testing::ValuesIn(kEndpoints),
                         [](const auto& info) { return "n" + std::to_string(info.index); });

class ConfiguredKeyTest : public BackendTest {
protected:
    void SetUp() override {
        ServerOptions options;
        options.apiKey = "other key";
        startWith(options);
    }
};

TEST_F(ConfiguredKeyTest, OnlyTheConfiguredKeyIsAccepted) {
    EXPECT_EQ(get("/api/v1/assessments")->status, 401);
    EXPECT_EQ(get("/api/v1/assessments", withKey("other key"))->status, 200);
}

using RequestLogTest = BackendTest;

TEST_F(RequestLogTest, RecordsEachRequestAsTheClientSentIt) {
    post("/api/v1/relief/1/next_page", R"({"current_node":0,"assessment_values":{}})", "application/json",
         {{"authorization", "Apikey demo-key"}});
    get("/api/v1/assessment_values?user_id=u+1&x=%2B%3D");

    const Json entries = getJson("/__requests");
    ASSERT_EQ(entries.size(), 2u) << entries.dump(2);
    const Json& relief = entries[0];
    EXPECT_EQ(relief["method"], "POST");
    EXPECT_EQ(relief["path"], "/api/v1/relief/1/next_page");
    EXPECT_EQ(relief["body"], R"({"current_node":0,"assessment_values":{}})");
    EXPECT_EQ(relief["headers"].value("authorization", ""), "Apikey demo-key");
    EXPECT_EQ(relief["headers"].value("Content-Type", ""), "application/json");
    EXPECT_EQ(relief["status"], 200);

    const Json& values = entries[1];
    EXPECT_EQ(values["method"], "GET");
    EXPECT_EQ(values["path"], "/api/v1/assessment_values");
    EXPECT_EQ(values["target"], "/api/v1/assessment_values?user_id=u+1&x=%2B%3D");
    EXPECT_EQ(values["query"], (Json{{"user_id", "u 1"}, {"x", "+="}}));
    EXPECT_EQ(values["headers"].value("Authorization", ""), "Apikey demo-key");
    EXPECT_FALSE(values["headers"].contains("REMOTE_ADDR"));
    EXPECT_EQ(values["status"], 200);
}

TEST_F(RequestLogTest, RecordsRefusedRequestsButNotItsOwnEndpoints) {
    const std::string body = R"({"current_node":0,"assessment_values":{}})";
    ASSERT_EQ(post("/api/v1/relief/1/next_page", body, "application/json", {})->status, 401);
    getJson("/__requests");
    const Json entries = getJson("/__requests");
    ASSERT_EQ(entries.size(), 1u) << entries.dump(2);
    EXPECT_FALSE(entries[0]["headers"].contains("Authorization"));
    EXPECT_EQ(entries[0]["body"], body);
    EXPECT_EQ(entries[0]["status"], 401);
}

TEST_F(RequestLogTest, RecordsTheStatusOfEachAnswer) {
    ASSERT_EQ(get("/api/v1/assessments/999", withKey("demo-key"))->status, 404);
    ASSERT_EQ(get("/api/v1/no_such_endpoint", withKey("demo-key"))->status, 404);
    const Json entries = getJson("/__requests");
    ASSERT_EQ(entries.size(), 2u) << entries.dump(2);
    EXPECT_EQ(entries[0]["path"], "/api/v1/assessments/999");
    EXPECT_EQ(entries[0]["status"], 404);
    EXPECT_EQ(entries[1]["status"], 404);
}

TEST_F(RequestLogTest, ResetForgetsRecordedRequests) {
    get("/api/v1/assessments");
    ASSERT_EQ(post("/__reset", "")->status, 200);
    EXPECT_EQ(getJson("/__requests"), Json::array());
}

class RecordFileTest : public BackendTest {
protected:
    void SetUp() override {
        _file = std::filesystem::temp_directory_path() /
                ("kinlo_record_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".jsonl");
        std::filesystem::remove(_file);
        {
            std::ofstream earlier(_file);
            earlier << R"({"earlier":"run"})" << '\n';
        }
        ServerOptions options;
        options.recordFile = _file;
        startWith(options);
    }
    void TearDown() override { std::filesystem::remove(_file); }

    std::vector<Json> lines() const {
        std::vector<Json> parsed;
        std::ifstream in(_file);
        for (std::string line; std::getline(in, line);) parsed.push_back(Json::parse(line, nullptr, false));
        return parsed;
    }

    std::filesystem::path _file;
};

TEST_F(RecordFileTest, AppendsOneJsonLinePerRequest) {
    post("/api/v1/assessment_values", R"([{"user_id":"u1","assessment_values":{"105":"2"}}])");
    get("/api/v1/workout_templates/list?tags=recommended", {});
    post("/__reset", "");

    const auto recorded = lines();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0], (Json{{"earlier", "run"}}));
    EXPECT_EQ(recorded[1]["method"], "POST");
    EXPECT_EQ(recorded[1]["path"], "/api/v1/assessment_values");
    EXPECT_EQ(recorded[1]["headers"]["Authorization"], "Apikey demo-key");
    EXPECT_EQ(Json::parse(recorded[1]["body"].get<std::string>())[0]["assessment_values"]["105"], "2");
    EXPECT_EQ(recorded[2]["query"], (Json{{"tags", "recommended"}}));
    EXPECT_TRUE(recorded[2]["headers"].is_object());
}

TEST(RecordFileErrorTest, AnUnwritableFileIsAClearError) {
    ServerOptions options;
    options.recordFile = "/nonexistent-dir/requests.jsonl";
    EXPECT_THROW(
        {
            try {
                DemoServer server(options);
            } catch (const std::runtime_error& error) {
                EXPECT_NE(std::string(error.what()).find("/nonexistent-dir/requests.jsonl"),
                          std::string::npos);
                throw;
            }
        },
        std::runtime_error);
}

}  // namespace
}  // namespace kinlo::demo::testing
