#pragma once

#include <functional>
#include <string>
#include <utility>

#include "http_helpers.h"

namespace kinlo::demo {

// Registers the routes of the backend interface: each answers 401 unless the request carries the API key.
// The check runs inside the route, after httplib has read the body, so the request log keeps the body of
// a refused POST too.
class Routes {
public:
    using Authorizer = std::function<bool(const httplib::Request&)>;

    Routes(httplib::Server& server, Authorizer authorized)
        : _server(server), _authorized(std::move(authorized)) {}

    void get(const std::string& pattern, httplib::Server::Handler handler) {
        _server.Get(pattern, guarded(std::move(handler)));
    }
    void post(const std::string& pattern, httplib::Server::Handler handler) {
        _server.Post(pattern, guarded(std::move(handler)));
    }

    // For what is served without the key (media files).
    httplib::Server& server() { return _server; }

private:
    httplib::Server::Handler guarded(httplib::Server::Handler handler) const {
        return [authorized = _authorized, handler = std::move(handler)](const httplib::Request& request,
                                                                        httplib::Response& response) {
            if (!authorized(request)) {
                sendFailure(response, 401, "missing or invalid API key");
                return;
            }
            handler(request, response);
        };
    }

    httplib::Server& _server;
    Authorizer _authorized;
};

// One group of related routes with the sample content it answers from.
class EndpointGroup {
public:
    virtual ~EndpointGroup() = default;

    virtual void mount(Routes& routes) = 0;

    // Forgets what clients stored, back to the state at start.
    virtual void reset() {}
};

}  // namespace kinlo::demo
