#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "server.h"

namespace kinlo::demo::testing {

// One in-process backend on an ephemeral port with the shipped fixtures and media, and a client for it.
class BackendTest : public ::testing::Test {
protected:
    void SetUp() override { startWith(ServerOptions{}); }

    void startWith(ServerOptions options);

    static httplib::Headers withKey(const std::string& key = "demo-key");

    // A request with the demo key; the result must not be a transport failure.
    httplib::Result get(const std::string& target, const httplib::Headers& headers = withKey());
    httplib::Result post(const std::string& target, const std::string& body,
                         const std::string& contentType = "application/json",
                         const httplib::Headers& headers = withKey());

    // The body of a 200 answer as JSON; records a failure (and yields null) otherwise.
    Json getJson(const std::string& target);
    Json postJson(const std::string& target, const Json& body);

    // The GET "result" of a KinloApi endpoint or of a second-client endpoint, checking the envelope.
    Json kinloResult(const std::string& target);
    Json envelopeResult(const std::string& target);

    std::unique_ptr<DemoServer> _server;
    std::unique_ptr<httplib::Client> _client;
};

}  // namespace kinlo::demo::testing
