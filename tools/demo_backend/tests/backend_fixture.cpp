#include "backend_fixture.h"

namespace kinlo::demo::testing {

void BackendTest::startWith(ServerOptions options) {
    _client.reset();
    _server.reset();
    _server = std::make_unique<DemoServer>(std::move(options));
    const int port = _server->start();
    _client = std::make_unique<httplib::Client>("127.0.0.1", port);
    _client->set_tcp_nodelay(true);
    // Targets are sent exactly as the tests write them, so the server's own decoding is what is tested.
    _client->set_url_encode(false);
}

httplib::Headers BackendTest::withKey(const std::string& key) {
    return {{"Authorization", "Apikey " + key}};
}

httplib::Result BackendTest::get(const std::string& target, const httplib::Headers& headers) {
    auto result = _client->Get(target, headers);
    EXPECT_TRUE(result) << "GET " << target << " failed: " << httplib::to_string(result.error());
    return result;
}

httplib::Result BackendTest::post(const std::string& target, const std::string& body,
                                  const std::string& contentType, const httplib::Headers& headers) {
    auto result = _client->Post(target, headers, body, contentType);
    EXPECT_TRUE(result) << "POST " << target << " failed: " << httplib::to_string(result.error());
    return result;
}

Json BackendTest::getJson(const std::string& target) {
    const auto result = get(target);
    if (!result) return Json();
    EXPECT_EQ(result->status, 200) << "GET " << target << ": " << result->body;
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json; charset=utf-8");
    return Json::parse(result->body, nullptr, false);
}

Json BackendTest::postJson(const std::string& target, const Json& body) {
    const auto result = post(target, body.dump());
    if (!result) return Json();
    EXPECT_EQ(result->status, 200) << "POST " << target << ": " << result->body;
    return Json::parse(result->body, nullptr, false);
}

Json BackendTest::kinloResult(const std::string& target) {
    const Json body = getJson(target);
    EXPECT_TRUE(body.is_object() && body.contains("result")) << target << ": " << body.dump();
    return body.is_object() ? body.value("result", Json()) : Json();
}

Json BackendTest::envelopeResult(const std::string& target) {
    const Json body = getJson(target);
    EXPECT_TRUE(body.is_object()) << target;
    if (!body.is_object()) return Json();
    EXPECT_EQ(body.value("success", Json()), Json(true)) << target << ": " << body.dump();
    EXPECT_TRUE(body.contains("error_message") && body["error_message"].is_null()) << target;
    return body.value("result", Json());
}

}  // namespace kinlo::demo::testing
