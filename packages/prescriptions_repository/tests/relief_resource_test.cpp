#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kinlo_api/api_client_error.h"
#include "kinlo_api/resources/relief_resource.h"
#include "kinlo_testing/fake_http_transport.h"
#include "resource_test_support.h"

namespace kinlo {
namespace {

using kinlo::testing::failureOf;
using kinlo::testing::runNow;

class ReliefResourceTest : public ::testing::Test {
protected:
    FakeHttpTransport http;
    std::shared_ptr<const KinloApi> api = std::make_shared<const KinloApi>("key", "http://backend.test", http);
    ReliefResource resource{*api};
};

TEST_F(ReliefResourceTest, PostsTheNodeAndEveryAnswerAsStringsInOrder) {
    http.reply(200, R"({"result": {"node_id": 3, "page": {"type": "Assessment", "id": 107}}})");
    const ReliefResponse response = runNow(resource.nextPage(9, 2, {{"15", "4"}, {"12", "3"}}));
    EXPECT_EQ(response, (ReliefResponse{3, Page{PageType::assessment, 107}}));

    const HttpRequest& sent = http.lastRequest();
    EXPECT_EQ(sent.method + " " + sent.url, "POST http://backend.test/api/v1/relief/9/next_page");
    EXPECT_EQ(sent.body, R"({"current_node":2,"assessment_values":{"15":"4","12":"3"}})");
    EXPECT_EQ(sent.headers, (std::vector<HttpHeader>{{"Authorization", "Apikey key"},
                                                     {"content-type", "application/json; charset=utf-8"}}));

    http.reply(200, R"({"result": {"node_id": null, "page": null}})");
    EXPECT_EQ(runNow(resource.nextPage(9, 0, {})), ReliefResponse{});
    EXPECT_EQ(http.lastRequest().body, R"({"current_node":0,"assessment_values":{}})");
}

TEST_F(ReliefResourceTest, FailuresNameThePatternNotTheId) {
    const std::string label = "POST /api/v1/relief/:reliefId/next_page";
    for (const int status : {404, 500, 201}) {
        http.reply(status, "no");
        EXPECT_EQ(failureOf<ApiClientError>(resource.nextPage(9, 0, {})),
                  label + " returned status " + std::to_string(status) + " with the following response: \"no\"");
    }
    for (const std::string& body :
         {std::string("[]"), std::string(R"({"result": null})"), std::string(R"({"result": {"node_id": 1.5}})"),
          std::string(R"({"result": {"node_id": 1, "page": {"type": "Quiz", "id": 1}}})")}) {
        http.reply(200, body);
        EXPECT_EQ(failureOf<ApiClientError>(resource.nextPage(9, 0, {})),
                  label + " returned invalid response \"" + body + "\"");
    }
}

}  // namespace
}  // namespace kinlo
