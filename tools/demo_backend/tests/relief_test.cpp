#include <map>

#include "backend_fixture.h"

namespace kinlo::demo::testing {
namespace {

struct Walk {
    std::string name;
    int reliefId;
    std::map<std::string, std::string> answers;  // assessment id -> the answer given on its page
    std::vector<std::string> pages;              // "Assessment 107", ... in the order shown
};

class ReliefWalkTest : public BackendTest, public ::testing::WithParamInterface<Walk> {};

// Plays the module's side of the flow: start at node 0, answer assessment pages, and always send every
// answer collected so far, until the node is null.
TEST_P(ReliefWalkTest, ReachesTheEndAlongThePathTheAnswersChoose) {
    const Walk& walk = GetParam();
    const std::string target = "/api/v1/relief/" + std::to_string(walk.reliefId) + "/next_page";
    Json node = 0;
    Json values = Json::object();
    std::vector<std::string> shown;
    for (int step = 0; step < 20; ++step) {
        const Json result =
            postJson(target, Json{{"current_node", node}, {"assessment_values", values}})["result"];
        ASSERT_TRUE(result.is_object());
        if (result["node_id"].is_null()) {
            EXPECT_TRUE(result["page"].is_null());
            EXPECT_EQ(shown, walk.pages);
            return;
        }
        ASSERT_TRUE(result["node_id"].is_number_integer()) << result.dump();
        const Json& page = result["page"];
        shown.push_back(page["type"].get<std::string>() + " " + page["id"].dump());
        if (page["type"] == "Assessment") {
            const auto answer = walk.answers.find(page["id"].dump());
            ASSERT_NE(answer, walk.answers.end()) << "no answer for " << page.dump();
            values[answer->first] = answer->second;
        }
        node = result["node_id"];
    }
    FAIL() << "the flow did not end; pages so far: " << ::testing::PrintToString(shown);
}

INSTANTIATE_TEST_SUITE_P(Walks, ReliefWalkTest,
                         ::testing::Values(Walk{"NoPain",
                                                1,
                                                {{"107", "1"}, {"106", "3"}},
                                                {"Assessment 107", "Prescription 201", "Assessment 106",
                                                 "Prescription 203"}},
                                           Walk{"Stiff",
                                                1,
                                                {{"107", "2"}, {"106", "1"}},
                                                {"Assessment 107", "Prescription 201", "Assessment 106",
                                                 "Prescription 203", "Prescription 204"}},
                                           Walk{"Pain",
                                                1,
                                                {{"107", "3"}, {"106", "2"}},
                                                {"Assessment 107", "Prescription 205", "Assessment 106",
                                                 "Prescription 203", "Prescription 204"}},
                                           Walk{"Infographic", 2, {}, {"Infographic 1", "Prescription 207"}}),
                         [](const auto& info) { return info.param.name; });

struct BadStep {
    std::string name;
    std::string target;
    std::string body;
    int status;
};

class ReliefBadStepTest : public BackendTest, public ::testing::WithParamInterface<BadStep> {};

TEST_P(ReliefBadStepTest, IsRefusedWithAJsonError) {
    const auto result = post(GetParam().target, GetParam().body);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, GetParam().status) << result->body;
    const Json body = Json::parse(result->body, nullptr, false);
    EXPECT_TRUE(body.contains("result") && body["result"].is_null()) << result->body;
    EXPECT_TRUE(body.value("error_message", Json()).is_string()) << result->body;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ReliefBadStepTest,
    ::testing::Values(BadStep{"UnknownRelief", "/api/v1/relief/99/next_page",
                              R"({"current_node":0,"assessment_values":{}})", 404},
                      BadStep{"UnknownNode", "/api/v1/relief/1/next_page",
                              R"({"current_node":42,"assessment_values":{}})", 400},
                      BadStep{"FractionalNode", "/api/v1/relief/1/next_page",
                              R"({"current_node":1.5,"assessment_values":{}})", 400},
                      BadStep{"NodeAsText", "/api/v1/relief/1/next_page",
                              R"({"current_node":"0","assessment_values":{}})", 400},
                      BadStep{"NullNode", "/api/v1/relief/1/next_page",
                              R"({"current_node":null,"assessment_values":{}})", 400},
                      BadStep{"NoValues", "/api/v1/relief/1/next_page", R"({"current_node":0})", 400},
                      BadStep{"NumericValue", "/api/v1/relief/1/next_page",
                              R"({"current_node":1,"assessment_values":{"107":3}})", 400},
                      BadStep{"ArrayBody", "/api/v1/relief/1/next_page", R"([0])", 400},
                      BadStep{"NotJson", "/api/v1/relief/1/next_page", R"({"current_node":)", 400}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kinlo::demo::testing
