// Without it a keep-alive reply stalls on the client's delayed acknowledgement. Debian's
// cpp-httplib builds the server's constructor into its shared library, where this macro cannot
// reach, so the server also sets the option explicitly.
#define CPPHTTPLIB_TCP_NODELAY true
#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "event_loop.h"
#include "kinlo_api/api_client.h"
#include "kinlo_api/api_client_error.h"
#include "kinlo_api/kinlo_api.h"
#include "kinlo_api/resources/assessments_resource.h"
#include "kinlo_qt/qt_http_transport.h"
#include "raw_http_server.h"

namespace kinlo {
namespace {

struct Received {
    std::string method;
    std::string target;
    std::string body;
    std::multimap<std::string, std::string> headers;  // names lower-cased

    std::set<std::string> headerNames() const {
        std::set<std::string> names;
        for (const auto& entry : headers) names.insert(entry.first);
        return names;
    }
    std::string header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// A loopback server on an ephemeral port that records every request it receives.
class TestServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    TestServer() {
        _server.set_tcp_nodelay(true);
        _server.set_keep_alive_timeout(1);
        _port = _server.bind_to_any_port("127.0.0.1");
        // The socket listens from here on; connections queue until the thread accepts them.
        _thread = std::thread([this] {
            _server.listen_after_bind();
            _listenReturned = true;
        });
    }

    ~TestServer() { stop(); }

    void stop() {
        if (!_thread.joinable()) return;
        // A stop() before the accept loop has started is ignored by cpp-httplib; wait for it.
        while (!_server.is_running() && !_listenReturned) std::this_thread::yield();
        _server.stop();
        _thread.join();
    }

    void get(const std::string& path, Handler handler) { _server.Get(path, recording(std::move(handler))); }
    void post(const std::string& path, Handler handler) { _server.Post(path, recording(std::move(handler))); }

    int port() const { return _port; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(_port); }

    std::vector<Received> received() const {
        std::lock_guard lock(_mutex);
        return _received;
    }
    Received last() const {
        auto all = received();
        if (all.empty()) throw std::logic_error("the server received nothing");
        return all.back();
    }

private:
    // Recorded inside the handler: only there has the server read the body.
    Handler recording(Handler handler) {
        return [this, handler = std::move(handler)](const httplib::Request& request,
                                                    httplib::Response& response) {
            record(request);
            handler(request, response);
        };
    }

    void record(const httplib::Request& request) {
        Received entry{request.method, request.target, request.body, {}};
        for (const auto& [name, value] : request.headers) {
            // cpp-httplib adds the socket addresses as pseudo headers.
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
                name == "LOCAL_PORT") {
                continue;
            }
            std::string lower = name;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            entry.headers.emplace(lower, value);
        }
        {
            std::lock_guard lock(_mutex);
            _received.push_back(std::move(entry));
        }
        // Wakes the test's event loop, which may be waiting on what this thread recorded.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    }

    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    std::atomic<bool> _listenReturned = false;
    mutable std::mutex _mutex;
    std::vector<Received> _received;
};

void replyJson(httplib::Response& response, const std::string& body) {
    response.set_content(body, "application/json; charset=utf-8");
}

// Creates the application before any member that needs it.
struct WithApplication {
    WithApplication() { testApplication(); }
};

class QtHttpTransportTest : public ::testing::Test, private WithApplication {
protected:
    QtHttpTransportTest() {
        _server.get("/api/v1/assessments", [](const auto&, auto& response) {
            replyJson(response, R"({"result":[]})");
        });
        _server.post("/api/v1/assessment_values", [](const auto& request, auto& response) {
            replyJson(response, request.body);
        });
        _server.get("/base/api/v1/x", [](const auto&, auto& response) {
            replyJson(response, R"({"success":true})");
        });
        _server.get("/missing", [](const auto&, auto& response) {
            response.status = 404;
            response.set_content("no such thing", "text/plain; charset=utf-8");
        });
    }

    // The transport goes first, closing its keep-alive connections, so the server stops at once.
    TestServer _server;
    QtHttpTransport _transport;
};

// Headers the transport adds on its own; anything beyond these and ours is a leak. Every request
// has a length, "Content-Length: 0" for a GET: its body is what keeps Qt from sending it twice.
const std::set<std::string> kTransportHeaders = {"host", "connection", "accept-encoding",
                                                 "accept-language", "user-agent", "content-length"};

std::set<std::string> with(std::set<std::string> names, std::initializer_list<std::string> more) {
    names.insert(more);
    return names;
}

TEST_F(QtHttpTransportTest, GetSendsExactlyTheAuthorizationHeaderAndKeepsBaseQuery) {
    const KinloApi api("s3cr3t", _server.origin() + "/base?x=1", _transport);
    const ApiResponse response = awaitTask(api.get("/api/v1/assessments"));

    EXPECT_EQ(response, (ApiResponse{200, R"({"result":[]})"}));
    ASSERT_EQ(_server.received().size(), 1u);
    const Received request = _server.last();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/api/v1/assessments?x=1");
    EXPECT_EQ(request.headerNames(), with(kTransportHeaders, {"authorization"}));
    EXPECT_EQ(request.header("authorization"), "Apikey s3cr3t");
}

TEST_F(QtHttpTransportTest, QueryParametersAreFormEncoded) {
    const KinloApi api("k", _server.origin() + "/base?x=1", _transport);
    awaitTask(api.get("/api/v1/assessments", QueryParameters{{"user_id", "u 1"}, {"q", "a+b=c&d"}}));
    EXPECT_EQ(_server.last().target, "/api/v1/assessments?user_id=u+1&q=a%2Bb%3Dc%26d");
}

TEST_F(QtHttpTransportTest, PostSendsJsonContentTypeAndUtf8Body) {
    const KinloApi api("s3cr3t", _server.origin(), _transport);
    const std::string body = R"([{"user_id":"J\u00FCrgen"}])";
    const ApiResponse response = awaitTask(api.post("/api/v1/assessment_values", body));

    EXPECT_EQ(response.body, body);
    const Received request = _server.last();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, body);
    EXPECT_EQ(request.headerNames(),
              with(kTransportHeaders, {"authorization", "content-type"}));
    EXPECT_EQ(request.header("authorization"), "Apikey s3cr3t");
    EXPECT_EQ(request.header("content-type"), "application/json; charset=utf-8");
}

TEST_F(QtHttpTransportTest, ErrorStatusIsAResponse) {
    const KinloApi api("k", _server.origin(), _transport);
    EXPECT_EQ(awaitTask(api.get("/missing")), (ApiResponse{404, "no such thing"}));
}

struct CharsetCase {
    const char* name;
    std::string bytes;
    std::string contentType;
    std::string text;
};

class QtHttpTransportCharsetTest : public QtHttpTransportTest,
                                   public ::testing::WithParamInterface<CharsetCase> {};

TEST_P(QtHttpTransportCharsetTest, BodyIsDecodedByTheNamedCharset) {
    const CharsetCase& c = GetParam();
    _server.get("/text", [c](const auto&, auto& response) { response.set_content(c.bytes, c.contentType); });
    const KinloApi api("k", _server.origin(), _transport);
    EXPECT_EQ(awaitTask(api.get("/text")).body, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QtHttpTransportCharsetTest,
    ::testing::Values(CharsetCase{"Latin1WhenNoneNamed", "caf\xE9", "text/plain", "caf\xC3\xA9"},
                      CharsetCase{"Utf8", "caf\xC3\xA9", "application/json; charset=utf-8",
                                  "caf\xC3\xA9"}),
    [](const auto& info) { return info.param.name; });

TEST_F(QtHttpTransportTest, SecondClientKeepsTheBasePath) {
    const HttpClient client = makeHttpClient("s3cr3t", _server.origin() + "/base/", _transport);
    EXPECT_EQ(awaitTask(client.get("/api/v1/x", QueryParameters{{"user_id", "u 1"}})),
              R"({"success":true})");
    const Received request = _server.last();
    EXPECT_EQ(request.target, "/base/api/v1/x?user_id=u+1");
    EXPECT_EQ(request.headerNames(), with(kTransportHeaders, {"authorization"}));
    EXPECT_EQ(request.header("authorization"), "Apikey s3cr3t");
}

TEST_F(QtHttpTransportTest, SecondClientFailsOnErrorStatus) {
    const HttpClient client = makeHttpClient("k", _server.origin(), _transport);
    EXPECT_THROW(awaitTask(client.get("/missing")), HttpClientError);
}

TEST_F(QtHttpTransportTest, SameOriginRedirectIsFollowedWithItsHeaders) {
    _server.get("/moved", [](const auto&, auto& response) { response.set_redirect("/api/v1/assessments"); });
    const KinloApi api("s3cr3t", _server.origin(), _transport);
    EXPECT_EQ(awaitTask(api.get("/moved")), (ApiResponse{200, R"({"result":[]})"}));
    const auto received = _server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].target, "/api/v1/assessments");
    EXPECT_EQ(received[1].header("authorization"), "Apikey s3cr3t");
}

TEST_F(QtHttpTransportTest, PostRedirectedWith307IsSentAgainWithItsBody) {
    _server.post("/moved-post", [](const auto&, auto& response) {
        response.status = 307;
        response.set_header("Location", "/api/v1/assessment_values");
    });
    const KinloApi api("s3cr3t", _server.origin(), _transport);
    EXPECT_EQ(awaitTask(api.post("/moved-post", "[7]")), (ApiResponse{200, "[7]"}));
    const auto received = _server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].method, "POST");
    EXPECT_EQ(received[1].body, "[7]");
}

TEST_F(QtHttpTransportTest, RedirectLoopIsTransportError) {
    _server.get("/loop", [](const auto&, auto& response) { response.set_redirect("/loop"); });
    EXPECT_THROW(awaitTask(_transport.send({"GET", _server.origin() + "/loop", {}, {}})),
                 HttpTransportError);
}

TEST_F(QtHttpTransportTest, CrossOriginRedirectIsReturnedNotFollowed) {
    TestServer other;
    other.get(".*", [](const auto&, auto& response) { replyJson(response, "{}"); });
    const std::string target = other.origin() + "/steal";
    _server.get("/elsewhere", [target](const auto&, auto& response) {
        response.set_redirect(target);
        response.set_content("moved", "text/plain; charset=utf-8");
    });
    const KinloApi api("s3cr3t", _server.origin(), _transport);

    const ApiResponse response = awaitTask(api.get("/elsewhere"));

    EXPECT_EQ(response, (ApiResponse{302, "moved"}));
    other.stop();
    EXPECT_TRUE(other.received().empty());
}

TEST_F(QtHttpTransportTest, ResponseCarriesHeadersAndContentType) {
    const HttpResponse response =
        awaitTask(_transport.send({"GET", _server.origin() + "/missing", {}, {}}));
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.contentType, "text/plain; charset=utf-8");
    EXPECT_NE(std::find(response.headers.begin(), response.headers.end(),
                        HttpHeader{"Content-Type", "text/plain; charset=utf-8"}),
              response.headers.end());
}

struct RefusedCase {
    const char* name;
    std::string url;
};

class QtHttpTransportRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(QtHttpTransportRefusedTest, FailsAsTransportError) {
    testApplication();
    QtHttpTransport transport;
    EXPECT_THROW(awaitTask(transport.send({"GET", GetParam().url, {}, {}})), HttpTransportError);
}

INSTANTIATE_TEST_SUITE_P(Cases, QtHttpTransportRefusedTest,
                         ::testing::Values(RefusedCase{"EmptyBaseLeavesNoHost", "/api/v1/x"},
                                           RefusedCase{"NotHttp", "ftp://127.0.0.1/api/v1/x"},
                                           RefusedCase{"Malformed", "http://bad host/x"}),
                         [](const auto& info) { return info.param.name; });

TEST(QtHttpTransportConnectionTest, RefusedConnectionIsTransportError) {
    testApplication();
    std::string url;
    {
        TestServer server;
        url = server.origin() + "/api/v1/x";
    }
    QtHttpTransport transport;
    EXPECT_THROW(awaitTask(transport.send({"GET", url, {}, {}})), HttpTransportError);
}

TEST(QtHttpTransportConnectionTest, PendingRequestFailsWhenTransportIsDestroyed) {
    testApplication();
    std::mutex gate;
    gate.lock();
    TestServer server;
    server.get("/slow", [&gate](const auto&, auto& response) {
        std::lock_guard lock(gate);
        response.set_content("late", "text/plain");
    });
    auto transport = std::make_unique<QtHttpTransport>();
    std::optional<Outcome<HttpResponse>> outcome;
    startDetached(transport->send({"GET", server.origin() + "/slow", {}, {}}),
                  [&](Outcome<HttpResponse> result) { outcome = std::move(result); });
    runEventLoopUntil([&] { return !server.received().empty(); });
    transport.reset();
    gate.unlock();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->ok());
    EXPECT_THROW(std::rethrow_exception(outcome->error()), HttpTransportError);
}

// How a request with the API key reaches the transport: directly, or through either backend client.
enum class Sender { transport, kinloGet, kinloPost, secondClient };

Task<void> sendWithKey(Sender sender, const std::string& key, const std::string& origin,
                       HttpTransport& transport) {
    switch (sender) {
        case Sender::transport: {
            Task<HttpResponse> sending =
                transport.send({"GET", origin + "/api/v1/assessments", {{"Authorization", "Apikey " + key}}, {}});
            co_await std::move(sending);
            break;
        }
        case Sender::kinloGet:
        case Sender::kinloPost: {
            const KinloApi api(key, origin, transport);
            Task<ApiResponse> sending = sender == Sender::kinloGet
                                            ? api.get("/api/v1/assessments")
                                            : api.post("/api/v1/assessment_values", "[]");
            co_await std::move(sending);
            break;
        }
        case Sender::secondClient: {
            Task<std::string> sending = makeHttpClient(key, origin, transport).get("/api/v1/x");
            co_await std::move(sending);
            break;
        }
    }
}

std::string senderName(Sender sender) {
    switch (sender) {
        case Sender::transport:
            return "Transport";
        case Sender::kinloGet:
            return "KinloGet";
        case Sender::kinloPost:
            return "KinloPost";
        case Sender::secondClient:
            return "SecondClient";
    }
    return "Unknown";
}

struct InjectionCase {
    const char* name;
    std::string key;
    std::string marker;  // what the key would put on the wire
};

std::ostream& operator<<(std::ostream& out, const InjectionCase& c) {
    return out << c.name;
}
std::ostream& operator<<(std::ostream& out, Sender sender) {
    return out << senderName(sender);
}

class HeaderInjectionTest
    : public ::testing::TestWithParam<std::tuple<InjectionCase, Sender>>,
      private WithApplication {};

TEST_P(HeaderInjectionTest, KeyWithControlCharactersNeverReachesTheWire) {
    const auto& [c, sender] = GetParam();
    RawHttpServer server([](std::size_t) { return RawHttpServer::Action::answer; });
    QtHttpTransport transport;

    EXPECT_THROW(awaitTask(sendWithKey(sender, c.key, server.origin(), transport)), HttpTransportError);

    server.stop();
    EXPECT_EQ(server.raw().find(c.marker), std::string::npos) << server.raw();
    EXPECT_TRUE(server.requests().empty()) << server.raw();
}

const InjectionCase injectionCases[] = {
    {"SmuggledRequest", "k\r\nContent-Length: 0\r\n\r\nGET /smuggled HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
     "/smuggled"},
    {"ReplacedHost", "k\r\nHost: evil.example", "evil.example"},
    {"NulThenHeader", std::string("k\0\r\nX-Injected: 1", 18), "X-Injected"},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderInjectionTest,
    ::testing::Combine(::testing::ValuesIn(injectionCases),
                       ::testing::Values(Sender::transport, Sender::kinloGet, Sender::kinloPost,
                                         Sender::secondClient)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + senderName(std::get<1>(info.param));
    });

// The transport refuses what would break the request line or the header block, whoever built it.
struct MalformedRequestCase {
    const char* name;
    HttpRequest request;  // the URL is filled in with the server's
};

std::ostream& operator<<(std::ostream& out, const MalformedRequestCase& c) {
    return out << c.name;
}

class MalformedRequestTest : public ::testing::TestWithParam<MalformedRequestCase>, private WithApplication {};

TEST_P(MalformedRequestTest, IsRefusedBeforeConnecting) {
    RawHttpServer server([](std::size_t) { return RawHttpServer::Action::answer; });
    QtHttpTransport transport;
    HttpRequest request = GetParam().request;
    request.url = server.origin() + "/x";

    EXPECT_THROW(awaitTask(transport.send(request)), HttpTransportError);

    server.stop();
    EXPECT_EQ(server.raw(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedRequestTest,
    ::testing::Values(
        MalformedRequestCase{"HeaderNameWithLineBreak", {"GET", {}, {{"X-A\r\nX-Injected", "1"}}, {}}},
        MalformedRequestCase{"HeaderNameWithColon", {"GET", {}, {{"Host: evil.example\r\nX", "1"}}, {}}},
        MalformedRequestCase{"EmptyHeaderName", {"GET", {}, {{"", "1"}}, {}}},
        MalformedRequestCase{"ValueWithLoneCarriageReturn", {"GET", {}, {{"X-A", "1\rX-Injected: 1"}}, {}}},
        MalformedRequestCase{"MethodWithLineBreak", {"GET /smuggled HTTP/1.1\r\nX-A:", {}, {}, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A request goes out once: a backend that takes the request and closes without answering gets no
// second copy (a re-sent POST would submit a user's answers twice), on a fresh connection or on one
// kept alive from an earlier exchange. The failure is reported as soon as the connection closes.
struct SentOnceCase {
    const char* name;
    std::string method;
    bool afterKeptAliveExchange;
};

std::ostream& operator<<(std::ostream& out, const SentOnceCase& c) {
    return out << c.name;
}

class SentOnceTest : public ::testing::TestWithParam<SentOnceCase>, private WithApplication {};

TEST_P(SentOnceTest, RequestIsNotResentWhenTheBackendClosesWithoutAnswering) {
    const SentOnceCase& c = GetParam();
    const std::size_t tested = c.afterKeptAliveExchange ? 1 : 0;
    // Any copy after the tested request is answered, so a re-send would also show as a success.
    RawHttpServer server(
        [tested](std::size_t index) {
            return index == tested ? RawHttpServer::Action::stallThenClose : RawHttpServer::Action::answer;
        },
        std::chrono::milliseconds(150));
    QtHttpTransport transport;
    const std::string url = server.origin() + "/api/v1/assessment_values";
    if (c.afterKeptAliveExchange) awaitTask(transport.send({"GET", server.origin() + "/warm-up", {}, {}}));

    HttpRequest request{c.method, url, {}, {}};
    if (c.method == "POST") request = {c.method, url, {{"content-type", "application/json"}}, "[1]"};

    EXPECT_THROW(awaitTask(transport.send(request)), HttpTransportError);

    server.stop();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), tested + 1) << server.raw();
    EXPECT_EQ(requests.back().rfind(c.method + " /api/v1/assessment_values ", 0), 0u) << requests.back();
}

INSTANTIATE_TEST_SUITE_P(Cases, SentOnceTest,
                         ::testing::Values(SentOnceCase{"GetOnAFreshConnection", "GET", false},
                                           SentOnceCase{"PostOnAFreshConnection", "POST", false},
                                           SentOnceCase{"GetOnAKeptAliveConnection", "GET", true},
                                           SentOnceCase{"PostOnAKeptAliveConnection", "POST", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever error code Qt files a status under (400 and 418 as an invalid operation, 407 as a proxy
// failure, 401 as an authentication failure), a reply that carries a status is the server's answer:
// status and body reach the caller unchanged, and the request went out once.
struct StatusCase {
    int status;
    std::string extraHeaders;  // "Name: value\r\n" lines
    bool hasBody = true;
};

std::string statusCaseName(const StatusCase& c) {
    std::string name = std::to_string(c.status);
    if (c.extraHeaders.find("WWW-Authenticate") != std::string::npos) name += "WithChallenge";
    if (c.extraHeaders.find("Proxy-Authenticate") != std::string::npos) name += "WithProxyChallenge";
    if (c.extraHeaders.find("Location") != std::string::npos) name += "WithLocation";
    return name;
}

std::ostream& operator<<(std::ostream& out, const StatusCase& c) {
    return out << statusCaseName(c);
}

std::vector<StatusCase> statusCases() {
    std::vector<StatusCase> cases;
    for (int status = 400; status <= 599; ++status) cases.push_back({status, ""});
    cases.push_back({401, "WWW-Authenticate: Basic realm=\"kinlo\"\r\n"});
    cases.push_back({407, "Proxy-Authenticate: Basic realm=\"kinlo\"\r\n"});
    // Redirections the transport does not follow: no target, or a status that names none.
    for (int status : {300, 301, 302, 303, 307, 308}) cases.push_back({status, ""});
    cases.push_back({300, "Location: /elsewhere\r\n"});
    cases.push_back({305, "Location: /elsewhere\r\n"});
    cases.push_back({306, ""});
    cases.push_back({304, "", false});
    return cases;
}

class StatusIsAResponseTest
    : public ::testing::TestWithParam<std::tuple<StatusCase, std::string>>,
      private WithApplication {};

TEST_P(StatusIsAResponseTest, StatusAndBodyReachTheCaller) {
    const auto& [c, method] = GetParam();
    const std::string body = c.hasBody ? R"({"success":false,"error_message":"refused )" +
                                             std::to_string(c.status) + "\"}"
                                       : std::string();
    RawHttpServer server([](std::size_t) { return RawHttpServer::Action::answer; });
    server.answerWith("HTTP/1.1 " + std::to_string(c.status) + " Whatever\r\n" + c.extraHeaders +
                      "Content-Type: application/json\r\n" +
                      (c.hasBody ? "Content-Length: " + std::to_string(body.size()) + "\r\n" : "") +
                      "\r\n" + body);
    QtHttpTransport transport;
    HttpRequest request{method, server.origin() + "/api/v1/x", {{"Authorization", "Apikey k"}}, {}};
    if (method == "POST") {
        request.headers.push_back({"Content-Type", "application/json"});
        request.body = "[1]";
    }

    const HttpResponse response = awaitTask(transport.send(request));

    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.body, body);
    server.stop();
    EXPECT_EQ(server.requests().size(), 1u) << server.raw();
}

INSTANTIATE_TEST_SUITE_P(Cases, StatusIsAResponseTest,
                         ::testing::Combine(::testing::ValuesIn(statusCases()),
                                            ::testing::Values(std::string("GET"), std::string("POST"))),
                         [](const auto& info) {
                             return statusCaseName(std::get<0>(info.param)) + std::get<1>(info.param);
                         });

// A status line and headers followed by less body than announced is a broken transfer, never a
// response: a caller would read a cut body as the whole answer.
class CutBodyTest : public ::testing::TestWithParam<int>, private WithApplication {};

TEST_P(CutBodyTest, IsATransportError) {
    RawHttpServer server([](std::size_t) { return RawHttpServer::Action::answerThenClose; });
    server.answerWith("HTTP/1.1 " + std::to_string(GetParam()) +
                      " Whatever\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"result\":");
    QtHttpTransport transport;
    EXPECT_THROW(awaitTask(transport.send({"GET", server.origin() + "/api/v1/x", {}, {}})), HttpTransportError);
}

INSTANTIATE_TEST_SUITE_P(Cases, CutBodyTest, ::testing::Values(200, 400, 404, 500));

// The statuses Qt filed outside its "content" and "server" error ranges, through each client.
class RefusalThroughClientsTest : public ::testing::TestWithParam<int>, private WithApplication {
protected:
    RefusalThroughClientsTest()
        : _server([](std::size_t) { return RawHttpServer::Action::answer; }) {
        _server.answerWith("HTTP/1.1 " + std::to_string(GetParam()) +
                           " Whatever\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(kBody.size()) + "\r\n\r\n" + kBody);
    }

    static inline const std::string kBody = R"({"success":false,"error_message":"user_id is required"})";
    RawHttpServer _server;
    QtHttpTransport _transport;
};

TEST_P(RefusalThroughClientsTest, KinloApiRaisesTheStatusCause) {
    const KinloApi api("k", _server.origin(), _transport);
    try {
        awaitTask(AssessmentsResource(api).getAssessments());
        ADD_FAILURE() << "the refusal was taken as a success";
    } catch (const ApiClientError& error) {
        EXPECT_STREQ(error.what(), ("GET /assessments returned status " + std::to_string(GetParam()) +
                                    " with the following response: \"" + kBody + "\"")
                                       .c_str());
    }
}

TEST_P(RefusalThroughClientsTest, SecondClientCarriesTheServersErrorMessage) {
    const HttpClient client = makeHttpClient("k", _server.origin(), _transport);
    try {
        awaitTask(client.get("/api/v1/workout_templates/list"));
        ADD_FAILURE() << "the refusal was taken as a success";
    } catch (const HttpClientError& error) {
        EXPECT_EQ(error.status(), GetParam());
        EXPECT_EQ(error.body(), kBody);
        const std::string text = error.what();
        EXPECT_NE(text.find("user_id is required"), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusalThroughClientsTest, ::testing::Values(400, 401, 407, 418, 422, 503));

}  // namespace
}  // namespace kinlo
