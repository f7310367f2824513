#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "endpoint_group.h"
#include "request_log.h"

namespace kinlo::demo {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    std::string apiKey = "demo-key";
    std::filesystem::path fixturesDir = KINLO_DEMO_FIXTURES_DIR;
    std::filesystem::path mediaDir = KINLO_DEMO_MEDIA_DIR;
    std::optional<std::filesystem::path> recordFile;
};

// The demo REST backend: loads the fixtures, answers every endpoint the module calls and serves its media.
// Runs its accept loop on a thread of its own, so tests can start it in-process.
class DemoServer {
public:
    // Loads and checks the fixtures; throws FixtureError or std::runtime_error.
    explicit DemoServer(ServerOptions options);
    ~DemoServer();

    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // Binds and starts serving; returns the port. Throws std::runtime_error when it cannot bind.
    int start();
    void stop();

    int port() const { return _context.port(); }
    std::string baseUrl() const { return _context.baseUrl(); }

private:
    bool authorized(const httplib::Request& request) const;

    ServerOptions _options;
    ServerContext _context;
    RequestLog _log;
    std::vector<std::unique_ptr<EndpointGroup>> _groups;
    httplib::Server _server;
    std::thread _thread;
};

}  // namespace kinlo::demo
