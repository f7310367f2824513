/*
 * Checks what the API client sends and what it hands back: form encoding, the final URL, headers,
 * body and the decoded response. Most client tests queue a reply on a fake transport, run one call
 * to its end with runNow and then read the request the transport recorded. Others refuse the
 * request before it is sent, let the transport fail or delay the reply, and look at the exception,
 * the recorded requests or the moment of completion. The last test puts a second client, made by
 * makeHttpClient, through the same header check.
 */
#include "kinlo_api/kinlo_api.h"

#include <gtest/gtest.h>

#include <memory>

#include "kinlo_testing/fake_http_transport.h"
#include "kinlo_api/api_client.h"
#include "kinlo_api/form_encoding.h"
#include "run_now.h"

namespace kinlo {
namespace {

struct EncodeCase {
    std::string text;
    std::string encoded;
};

class FormEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(FormEncodeTest, EncodesOneComponent) {
    EXPECT_EQ(formEncode(GetParam().text), GetParam().encoded);
}

// A space becomes a plus sign, so a literal plus has to be escaped: "a+b" gives "a%2Bb". Escapes
// work on UTF-8 bytes, not characters, which is why one accented letter turns into the two escapes
// %C3%A9.
INSTANTIATE_TEST_SUITE_P(Cases, FormEncodeTest,
                         ::testing::Values(EncodeCase{"u 1", "u+1"}, EncodeCase{"a+b", "a%2Bb"},
                                           EncodeCase{"x=y&z", "x%3Dy%26z"},
                                           EncodeCase{"Az09-._~", "Az09-._~"},
                                           EncodeCase{"a/b?c#d%", "a%2Fb%3Fc%23d%25"},
                                           EncodeCase{"available_equipment[3]",
                                                      "available_equipment%5B3%5D"},
                                           EncodeCase{"\u00E9", "%C3%A9"}, EncodeCase{"", ""}));

// An empty value keeps its equals sign, and an empty list gives an empty string.
TEST(FormEncodeQueryTest, JoinsPairsInOrder) {
    EXPECT_EQ(formEncodeQuery({{"user_id", "u 1"}, {"tags", "a+b"}, {"k", ""}}),
              "user_id=u+1&tags=a%2Bb&k=");
    EXPECT_EQ(formEncodeQuery({}), "");
}

struct UrlCase {
    const char* name;
    std::string baseUrl;
    std::string path;
    // No value and an empty list differ: without a value the query of the base URL stays, while an
    // empty list removes it.
    std::optional<QueryParameters> query;
    std::string expectedUrl;
};

class KinloApiUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(KinloApiUrlTest, FormsTheRequestUrl) {
    const UrlCase& c = GetParam();
    FakeHttpTransport transport;
    // The reply's content does not matter, but without one the task might not complete, and runNow
    // throws when a task is still waiting.
    transport.reply(200, "{}");
    KinloApi api("key", c.baseUrl, transport);
    runNow(api.get(c.path, c.query));
    EXPECT_EQ(transport.lastRequest().url, c.expectedUrl);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KinloApiUrlTest,
    ::testing::Values(
        UrlCase{"BasePathReplacedBaseQueryKept", "http://h:1/base?x=1", "/api/v1/assessments",
                std::nullopt, "http://h:1/api/v1/assessments?x=1"},
        UrlCase{"ParametersReplaceBaseQuery", "http://h:1/base?x=1", "/api/v1/assessments",
                QueryParameters{{"user_id", "u 1"}}, "http://h:1/api/v1/assessments?user_id=u+1"},
        UrlCase{"ParametersKeepTheirOrder", "https://api.test", "/api/v1/assessment_values",
                QueryParameters{{"user_id", "a+b"}, {"filter", "x=y&z"}},
                "https://api.test/api/v1/assessment_values?user_id=a%2Bb&filter=x%3Dy%26z"},
        UrlCase{"NoParametersDropTheQuery", "http://h/base?x=1", "/api/v1/x", QueryParameters{},
                "http://h/api/v1/x"},
        UrlCase{"IdInPath", "https://api.test/", "/api/v1/assessments/12", std::nullopt,
                "https://api.test/api/v1/assessments/12"},
        UrlCase{"PathCannotAddQueryOrFragment", "http://h", "/api/v1/relief/a b?c#d",
                std::nullopt, "http://h/api/v1/relief/a%20b%3Fc%23d"},
        UrlCase{"FragmentOfBaseDropped", "http://h:8080/base#top", "/api/v1/x", std::nullopt,
                "http://h:8080/api/v1/x"}),
    [](const auto& info) { return info.param.name; });

TEST(KinloApiTest, GetSendsOnlyTheAuthorizationHeader) {
    FakeHttpTransport transport;
    transport.reply(200, "{}");
    KinloApi api("s3cr3t", "http://h", transport);
    runNow(api.get("/api/v1/assessments"));
    const HttpRequest& request = transport.lastRequest();
    EXPECT_EQ(request.method, "GET");
    // The whole list is compared, so an extra header fails the test as well.
    EXPECT_EQ(request.headers, (std::vector<HttpHeader>{{"Authorization", "Apikey s3cr3t"}}));
    EXPECT_EQ(request.body, "");
}

TEST(KinloApiTest, PostAddsJsonContentTypeAndSendsBodyUnchanged) {
    FakeHttpTransport transport;
    transport.reply(200, "");
    KinloApi api("k", "http://h", transport);
    // The non-ASCII letter would reveal any escaping or re-encoding of the body on its way out.
    const std::string body = R"([{"user_id":"ü","assessment_values":[]}])";
    runNow(api.post("/api/v1/assessment_values", body));
    const HttpRequest& request = transport.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "http://h/api/v1/assessment_values");
    EXPECT_EQ(request.headers, (std::vector<HttpHeader>{
                                   {"Authorization", "Apikey k"},
                                   {"content-type", "application/json; charset=utf-8"}}));
    EXPECT_EQ(request.body, body);
}

TEST(KinloApiTest, AddContentTypeJsonReplacesAnyContentType) {
    // The existing header is spelled with capitals: names have to match in any case, or the
    // request would carry two content types.
    std::vector<HttpHeader> headers{{"Authorization", "Apikey k"}, {"Content-Type", "text/plain"}};
    addContentTypeJson(headers);
    EXPECT_EQ(headers, (std::vector<HttpHeader>{
                           {"Authorization", "Apikey k"},
                           {"content-type", "application/json; charset=utf-8"}}));
}

TEST(KinloApiTest, ResponseBodyIsDecodedByItsCharset) {
    FakeHttpTransport transport;
    // The type names no charset, so the single byte E9 is read as Latin-1 and comes back as the
    // two UTF-8 bytes of the same letter.
    transport.reply(200, "caf\xE9", "application/json");
    KinloApi api("k", "http://h", transport);
    const ApiResponse response = runNow(api.get("/api/v1/x"));
    EXPECT_EQ(response, (ApiResponse{200, "caf\u00E9"}));
}

TEST(KinloApiTest, RequestTaskOutlivesTheClient) {
    FakeHttpTransport transport;
    transport.reply(200, "ok", "text/plain; charset=utf-8");
    // Declared outside the block, as is the transport, so that only the client is destroyed before
    // the result is taken. The task must therefore own what it needs of the key, the base URL and
    // the query.
    Task<ApiResponse> task;
    {
        KinloApi api("k", "http://h/base?x=1", transport);
        task = api.get("/api/v1/x", QueryParameters{{"a", "1"}});
    }
    EXPECT_EQ(runNow(std::move(task)).body, "ok");
    EXPECT_EQ(transport.lastRequest().url, "http://h/api/v1/x?a=1");
    EXPECT_EQ(transport.lastRequest().headers.front().value, "Apikey k");
}

TEST(KinloApiTest, TransportFailurePassesThroughUnchanged) {
    FakeHttpTransport transport;
    transport.fail("Connection refused");
    KinloApi api("k", "http://h", transport);
    EXPECT_THROW(
        {
            try {
                runNow(api.get("/api/v1/x"));
            } catch (const HttpTransportError& error) {
                EXPECT_STREQ(error.what(), "Connection refused");
                // Rethrown so that the outer check sees the type after the text has been compared
                // here.
                throw;
            }
        },
        HttpTransportError);
}

TEST(KinloApiTest, UnparsableBaseUrlFailsEachRequestAsRefused) {
    FakeHttpTransport transport;
    KinloApi api("k", "http://bad host/", transport);  // constructing never throws
    // The space in the host makes the base URL unparsable. The error has the type of a transport
    // failure, although the empty request list shows that the transport was never asked.
    EXPECT_THROW(runNow(api.get("/api/v1/x")), HttpTransportError);
    EXPECT_THROW(runNow(api.post("/api/v1/x", "{}")), HttpTransportError);
    EXPECT_TRUE(transport.requests().empty());
}

TEST(KinloApiTest, RelativePathIsRefused) {
    FakeHttpTransport transport;
    KinloApi api("k", "http://h", transport);
    // A missing leading slash is the caller's mistake and has its own exception type, unlike a bad
    // base URL.
    EXPECT_THROW(runNow(api.get("api/v1/x")), std::invalid_argument);
    EXPECT_TRUE(transport.requests().empty());
}

TEST(KinloApiTest, CompletesWhenTheReplyArrivesLater) {
    ManualScheduler scheduler;
    FakeHttpTransport transport(scheduler, Milliseconds(30));
    transport.reply(200, "late");
    KinloApi api("k", "http://h", transport);
    std::optional<Outcome<ApiResponse>> outcome;
    // runNow would throw here, as the reply is due only after 30 ms: nothing may have arrived at
    // 29, and one more millisecond completes the task.
    startDetached(api.get("/api/v1/x"), [&](Outcome<ApiResponse> o) { outcome = std::move(o); });
    scheduler.advance(Milliseconds(29));
    EXPECT_FALSE(outcome);
    scheduler.advance(Milliseconds(1));
    ASSERT_TRUE(outcome && outcome->ok());
    EXPECT_EQ(std::get<0>(outcome->value).body, "late");
}

// Both clients check the headers they build from the key, so no transport is ever handed a request
// that would add headers or a second request on the wire. The text never repeats the key.
TEST(ClientHeaderCheckTest, KeyWithAControlCharacterFailsBeforeTheTransport) {
    // The key with a zero byte is given its length, since a plain literal would end at that byte.
    // The last key shows that 0x7F counts as a control character too.
    const std::string keys[] = {"k\r\nContent-Length: 0\r\n\r\nGET /smuggled HTTP/1.1", "k\r\nHost: evil.example",
                                std::string("k\0\r\nX-Injected: 1", 18), "k\x7f"};
    for (const std::string& key : keys) {
        SCOPED_TRACE(testing::PrintToString(key));
        FakeHttpTransport transport;
        const KinloApi api(key, "http://127.0.0.1:9", transport);
        const HttpClient second = makeHttpClient(key, "http://127.0.0.1:9", transport);
        const std::string texts[] = {failureText(api.get("/api/v1/assessments")),
                                     failureText(api.post("/api/v1/assessment_values", "[]")),
                                     failureText(second.get("/api/v1/x"))};
        // failureText returns an empty string on success, so a request that went through would
        // fail the first check.
        for (const std::string& text : texts) {
            EXPECT_NE(text.find("holds a control character"), std::string::npos) << text;
            EXPECT_EQ(text.find("evil"), std::string::npos) << text;
        }
        EXPECT_THROW(runNow(api.get("/api/v1/assessments")), HttpTransportError);
        // The transport is new for each key, so an empty list covers every call made with that key
        // on both clients.
        EXPECT_TRUE(transport.requests().empty());
    }
}

}  // namespace
}  // namespace kinlo
