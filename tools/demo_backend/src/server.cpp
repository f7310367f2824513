#include "server.h"

#include <atomic>
#include <chrono>
#include <stdexcept>

#include "assessments.h"
#include "fixtures.h"
#include "health_score.h"
#include "media.h"
#include "prescriptions.h"
#include "relief.h"
#include "workouts.h"

namespace kinlo::demo {

namespace {

constexpr std::size_t kWorkerThreads = 16;
constexpr std::size_t kMaxBodyBytes = 1 << 20;
constexpr std::size_t kKeepAliveRequests = 100;
constexpr time_t kKeepAliveSeconds = 2;

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

DemoServer::DemoServer(ServerOptions options)
    : _options(std::move(options)), _context(_options.host, _options.apiKey), _log(_options.recordFile) {
    const auto& dir = _options.fixturesDir;
    auto assessments = std::make_unique<AssessmentsEndpoints>(loadFixture(dir, "assessments.json"), _context);
    auto prescriptions =
        std::make_unique<PrescriptionsEndpoints>(loadFixture(dir, "prescriptions.json"), _context);
    auto relief =
        std::make_unique<ReliefEndpoints>(loadFixture(dir, "relief.json"), *assessments, *prescriptions);
    _groups.push_back(std::move(assessments));
    _groups.push_back(std::move(prescriptions));
    _groups.push_back(std::move(relief));
    _groups.push_back(std::make_unique<WorkoutsEndpoints>(loadFixture(dir, "workouts.json"), _context));
    _groups.push_back(std::make_unique<HealthScoreEndpoints>(loadFixture(dir, "health_score.json")));
    _groups.push_back(std::make_unique<MediaEndpoints>(_options.mediaDir));

    // Without it a keep-alive reply waits about 40 ms for the client's delayed acknowledgement.
    _server.set_tcp_nodelay(true);
    // httplib's default adds SO_REUSEPORT, which lets a second backend bind a port already in use and
    // share its requests; a taken port must be an error instead.
    _server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    _server.set_payload_max_length(kMaxBodyBytes);
    _server.set_keep_alive_max_count(kKeepAliveRequests);
    // An idle keep-alive connection holds stop() until it times out; keep that wait short.
    _server.set_keep_alive_timeout(kKeepAliveSeconds);
    // Players keep connections open; more workers than httplib's default keep them from starving others.
    _server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };

    // Runs once the body has been read and the answer made, but before it is sent: a client that has its
    // answer always finds its request in the log.
    _server.set_post_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        if (!startsWith(request.path, "/__")) _log.record(request, response.status);
    });

    Routes routes(_server, [this](const httplib::Request& request) { return authorized(request); });
    for (const auto& group : _groups) group->mount(routes);

    _server.Get("/__requests", [this](const httplib::Request&, httplib::Response& response) {
        sendJson(response, 200, _log.entries());
    });
    _server.Post("/__reset", [this](const httplib::Request&, httplib::Response& response) {
        _log.clear();
        for (const auto& group : _groups) group->reset();
        sendJson(response, 200, Json{{"success", true}});
    });

    // Errors without a body of their own (no route, bad range) still answer in JSON.
    _server.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request& request, httplib::Response& response) {
            if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            const std::string reason = response.status == 404 ? "no such endpoint " : "cannot answer ";
            sendFailure(response, response.status, reason + request.method + " " + request.path);
            return httplib::Server::HandlerResponse::Handled;
        }));
    _server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
            std::string what = "unknown error";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& caught) {
                what = caught.what();
            } catch (...) {
            }
            sendFailure(response, 500, "internal error: " + what);
        });
}

DemoServer::~DemoServer() {
    stop();
}

int DemoServer::start() {
    if (_thread.joinable()) throw std::runtime_error("the server is already running");
    int port = _options.port;
    if (port == 0) {
        port = _server.bind_to_any_port(_options.host);
    } else if (!_server.bind_to_port(_options.host, port)) {
        port = -1;
    }
    if (port <= 0) {
        throw std::runtime_error("cannot listen on " + _options.host + ":" + std::to_string(_options.port));
    }
    _context.setPort(port);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    _thread = std::thread([this, ended] {
        _server.listen_after_bind();
        *ended = true;
    });
    // The socket already accepts connections, but stop() only works once the accept loop runs.
    while (!_server.is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (*ended) {
        _thread.join();
        throw std::runtime_error("the server stopped right after it started");
    }
    return port;
}

void DemoServer::stop() {
    if (!_thread.joinable()) return;
    _server.stop();
    _thread.join();
}

bool DemoServer::authorized(const httplib::Request& request) const {
    // Header names compare without case, so this accepts "Authorization" and "authorization".
    return request.has_header("Authorization") &&
           request.get_header_value("Authorization") == "Apikey " + _options.apiKey;
}

}  // namespace kinlo::demo
