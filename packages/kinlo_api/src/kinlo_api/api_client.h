#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kinlo_api/form_encoding.h"
#include "kinlo_runtime/platform/http_transport.h"
#include "kinlo_runtime/task.h"

namespace kinlo {

// A status outside 200-299 from `HttpClient`. The text names the status, the URL and the server's
// "error_message" when the body is an envelope that gives one (never a header, so never the key);
// the body is kept for callers that read it.
class HttpClientError : public std::runtime_error {
public:
    HttpClientError(int status, std::string url, const std::string& body);

    int status() const { return _status; }
    const std::string& url() const { return _url; }
    const std::string& body() const { return _body; }
    // The envelope's "error_message" text, when the body is a JSON object that carries one.
    const std::optional<std::string>& errorMessage() const { return _errorMessage; }

private:
    HttpClientError(int status, std::string url, std::string body, std::optional<std::string> errorMessage);

    int _status;
    std::string _url;
    std::string _body;
    std::optional<std::string> _errorMessage;
};

// The second backend client: a base URL text and default headers sent with every request.
// Cheap to copy; the tasks it returns do not refer to it.
class HttpClient {
public:
    HttpClient(std::string baseUrl, std::vector<HttpHeader> defaultHeaders, HttpTransport& transport);

    // The body of a 2xx answer as UTF-8 text. `path` is appended to the base URL text.
    Task<std::string> get(const std::string& path,
                          const std::optional<QueryParameters>& queryParameters = std::nullopt) const;

    // Base text + path with runs of "/" after the scheme collapsed, then the form-encoded query.
    std::string requestUrl(const std::string& path,
                           const std::optional<QueryParameters>& queryParameters) const;

    const std::string& baseUrl() const { return _baseUrl; }
    const std::vector<HttpHeader>& defaultHeaders() const { return _defaultHeaders; }

private:
    std::string _baseUrl;
    std::vector<HttpHeader> _defaultHeaders;
    HttpTransport* _transport;
};

// The second client for one configuration: base URL as given, header "authorization".
HttpClient makeHttpClient(const std::string& apiKey, const std::string& apiBaseUrl,
                          HttpTransport& transport);

// The configuration fields the second client is built from.
struct ApiClientKeys {
    std::string apiKey;
    std::string apiBaseUrl;
    friend bool operator==(const ApiClientKeys&, const ApiClientKeys&) = default;
};

// Builds the second client from the configuration current at the time of `init`.
class ApiClient {
public:
    using ReadKeys = std::function<ApiClientKeys()>;

    ApiClient(ReadKeys readKeys, HttpTransport& transport);

    // Reads the configuration once; the client does not follow later changes.
    HttpClient init() const;

private:
    ReadKeys _readKeys;
    HttpTransport* _transport;
};

}  // namespace kinlo
