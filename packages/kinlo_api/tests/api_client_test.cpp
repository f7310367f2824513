#include "kinlo_api/api_client.h"

#include <gtest/gtest.h>

#include "kinlo_testing/fake_http_transport.h"
#include "run_now.h"

namespace kinlo {
namespace {

struct ClientUrlCase {
    const char* name;
    std::string baseUrl;
    std::string path;
    std::optional<QueryParameters> query;
    std::string expectedUrl;
};

class HttpClientUrlTest : public ::testing::TestWithParam<ClientUrlCase> {};

TEST_P(HttpClientUrlTest, AppendsPathToBaseText) {
    const ClientUrlCase& c = GetParam();
    FakeHttpTransport transport;
    transport.reply(200, "{}");
    const HttpClient client = makeHttpClient("k", c.baseUrl, transport);
    runNow(client.get(c.path, c.query));
    EXPECT_EQ(transport.lastRequest().url, c.expectedUrl);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpClientUrlTest,
    ::testing::Values(
        ClientUrlCase{"BasePathKeptDoubledSlashCollapsed", "http://h:1/base/", "/api/v1/x",
                      std::nullopt, "http://h:1/base/api/v1/x"},
        ClientUrlCase{"BaseWithoutTrailingSlash", "http://h:1/base", "/api/v1/x", std::nullopt,
                      "http://h:1/base/api/v1/x"},
        ClientUrlCase{"SlashRunsCollapsed", "https://h//base//", "/api/v1/x", std::nullopt,
                      "https://h/base/api/v1/x"},
        ClientUrlCase{"QueryEncoded", "http://h/", "/api/v1/workout_templates/12/generate_workout",
                      QueryParameters{{"user_id", "u 1"}},
                      "http://h/api/v1/workout_templates/12/generate_workout?user_id=u+1"},
        ClientUrlCase{"QueryKeysEncodedInOrder", "http://h",
                      "/api/v1/workout_templates/generate_workout_from_attributes",
                      QueryParameters{{"duration", "20"}, {"user_id", "a+b"},
                                      {"available_equipment[3]", "3"}},
                      "http://h/api/v1/workout_templates/generate_workout_from_attributes"
                      "?duration=20&user_id=a%2Bb&available_equipment%5B3%5D=3"},
        ClientUrlCase{"NoParametersNoQueryString", "http://h", "/api/v1/workout_templates/list",
                      QueryParameters{}, "http://h/api/v1/workout_templates/list"}),
    [](const auto& info) { return info.param.name; });

TEST(HttpClientTest, SendsTheDefaultAuthorizationHeader) {
    FakeHttpTransport transport;
    transport.reply(200, R"({"success":true})");
    const HttpClient client = makeHttpClient("s3cr3t", "http://h", transport);
    EXPECT_EQ(runNow(client.get("/api/v1/exercises/equipment")), R"({"success":true})");
    EXPECT_EQ(transport.lastRequest().method, "GET");
    EXPECT_EQ(transport.lastRequest().headers,
              (std::vector<HttpHeader>{{"authorization", "Apikey s3cr3t"}}));
}

TEST(HttpClientTest, BodyWithoutCharsetIsUtf8) {
    FakeHttpTransport transport;
    transport.reply(200, "\"caf\xC3\xA9\"", "application/json");
    const HttpClient client = makeHttpClient("k", "http://h", transport);
    EXPECT_EQ(runNow(client.get("/api/v1/x")), "\"caf\xC3\xA9\"");
}

struct StatusCase {
    int status;
    bool ok;
};

class HttpClientStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(HttpClientStatusTest, OnlyTwoHundredsSucceed) {
    FakeHttpTransport transport;
    transport.reply(GetParam().status, R"({"success":false,"error_message":"no"})");
    const HttpClient client = makeHttpClient("s3cr3t", "http://h", transport);
    try {
        runNow(client.get("/api/v1/x", QueryParameters{{"user_id", "u"}}));
        EXPECT_TRUE(GetParam().ok);
    } catch (const HttpClientError& error) {
        EXPECT_FALSE(GetParam().ok);
        EXPECT_EQ(error.status(), GetParam().status);
        EXPECT_EQ(error.body(), R"({"success":false,"error_message":"no"})");
        const std::string text = error.what();
        EXPECT_NE(text.find(std::to_string(GetParam().status)), std::string::npos) << text;
        EXPECT_NE(text.find("http://h/api/v1/x?user_id=u"), std::string::npos) << text;
        EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpClientStatusTest,
                         ::testing::Values(StatusCase{200, true}, StatusCase{204, true},
                                           StatusCase{299, true}, StatusCase{199, false},
                                           StatusCase{302, false}, StatusCase{404, false},
                                           StatusCase{500, false}));

// A refusal's envelope reason is part of the failure's text, which the repositories over this
// client pass on; a body that carries no reason adds nothing.
struct RefusalTextCase {
    const char* name;
    std::string body;
    std::optional<std::string> reason;
};

class HttpClientRefusalTextTest : public ::testing::TestWithParam<RefusalTextCase> {};

TEST_P(HttpClientRefusalTextTest, NamesTheServersReasonWhenItGivesOne) {
    const RefusalTextCase& c = GetParam();
    FakeHttpTransport transport;
    transport.reply(400, c.body, "application/json");
    const HttpClient client = makeHttpClient("k", "http://h", transport);
    try {
        runNow(client.get("/api/v1/workout_templates/list"));
        ADD_FAILURE() << "a 400 was taken as a success";
    } catch (const HttpClientError& error) {
        EXPECT_EQ(error.errorMessage(), c.reason);
        const std::string text = error.what();
        EXPECT_NE(text.find("400"), std::string::npos) << text;
        EXPECT_NE(text.find("http://h/api/v1/workout_templates/list"), std::string::npos) << text;
        if (c.reason) {
            EXPECT_NE(text.find(*c.reason), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("oops"), std::string::npos) << text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpClientRefusalTextTest,
    ::testing::Values(
        RefusalTextCase{"Reason", R"({"success":false,"error_message":"user_id is required"})",
                        "user_id is required"},
        RefusalTextCase{"NullReason", R"({"success":false,"error_message":null})", std::nullopt},
        RefusalTextCase{"ReasonNotText", R"({"success":false,"error_message":{"oops":1}})", std::nullopt},
        RefusalTextCase{"NotAnObject", R"(["oops"])", std::nullopt},
        RefusalTextCase{"NotJson", "<html>oops</html>", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpClientTest, TaskOutlivesTheClient) {
    FakeHttpTransport transport;
    transport.reply(200, "ok");
    Task<std::string> task = makeHttpClient("k", "http://h/base/", transport).get("/api/v1/x");
    EXPECT_EQ(runNow(std::move(task)), "ok");
    EXPECT_EQ(transport.lastRequest().url, "http://h/base/api/v1/x");
}

TEST(ApiClientTest, InitReadsTheConfigurationCurrentThen) {
    FakeHttpTransport transport;
    ApiClientKeys keys{"first", "http://one"};
    const ApiClient apiClient([&keys] { return keys; }, transport);
    const HttpClient before = apiClient.init();
    keys = {"second", "http://two/"};
    const HttpClient after = apiClient.init();

    EXPECT_EQ(before.baseUrl(), "http://one");
    EXPECT_EQ(before.defaultHeaders(), (std::vector<HttpHeader>{{"authorization", "Apikey first"}}));
    EXPECT_EQ(after.baseUrl(), "http://two/");
    EXPECT_EQ(after.defaultHeaders(), (std::vector<HttpHeader>{{"authorization", "Apikey second"}}));
}

}  // namespace
}  // namespace kinlo
