#pragma once

// CPPHTTPLIB_TCP_NODELAY=true comes from the build for every file that includes httplib.h. DemoServer also
// sets it explicitly: Debian's httplib is a prebuilt library whose constructors read the default there.
#include <httplib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kinlo::demo {

using Json = nlohmann::ordered_json;

// What every endpoint group needs from the running server: how to address the server's own media.
class ServerContext {
public:
    ServerContext(std::string host, std::string apiKey)
        : _host(std::move(host)), _apiKey(std::move(apiKey)) {}

    void setPort(int port) { _port = port; }
    int port() const { return _port; }
    const std::string& apiKey() const { return _apiKey; }

    // "http://host:port", or the request's Host header when bound to a wildcard address.
    std::string baseUrlFor(const httplib::Request& request) const;
    std::string baseUrl() const;

private:
    std::string _host;
    std::string _apiKey;
    int _port = 0;
};

// Replaces every "{base}" inside the strings of `value` with `baseUrl`.
Json withBaseUrl(Json value, std::string_view baseUrl);

void sendJson(httplib::Response& response, int status, const Json& body);

// Answer of the endpoints the module's KinloApi reads: a top-level object with "result".
void sendResult(httplib::Response& response, Json result);
void sendResultError(httplib::Response& response, int status, const std::string& message);

// Answer of the endpoints the module's second client reads: "success", "result", "error_message".
void sendSuccess(httplib::Response& response, Json result);
void sendFailure(httplib::Response& response, int status, const std::string& message);

// A decimal id made of digits only, as used in paths and query values.
std::optional<std::int64_t> parseId(std::string_view text);

// The query of a request target as written, in order, percent- and plus-decoded.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view target);

// The non-empty "user_id" query parameter, if any.
std::optional<std::string> userIdOf(const httplib::Request& request);

// The JSON body of a request whose content type is application/json; an error text otherwise.
struct JsonBody {
    Json value;
    std::string error;
    bool ok() const { return error.empty(); }
};
JsonBody readJsonBody(const httplib::Request& request);

// Finds the element of a JSON array whose "id" equals `id`.
const Json* findById(const Json& array, std::int64_t id);

}  // namespace kinlo::demo
