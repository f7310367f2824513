#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "kinlo_runtime/task.h"

namespace kinlo {

struct HttpHeader {
    std::string name;
    std::string value;
    bool operator==(const HttpHeader&) const = default;
};

struct HttpRequest {
    std::string method;
    std::string url;
    std::vector<HttpHeader> headers;
    std::string body;
    bool operator==(const HttpRequest&) const = default;
};

struct HttpResponse {
    int status = 0;
    // The body bytes as received; decoding them into text is the caller's business.
    std::string body;
    std::string contentType;
    std::vector<HttpHeader> headers;
    bool operator==(const HttpResponse&) const = default;
};

// The request never produced an HTTP response: no connection, a refused URL, an aborted exchange.
class HttpTransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws HttpTransportError unless `request` can go on the wire as it is: the method and every header
// name an HTTP token, no header value holding a control character other than tab. A CR or LF in a
// value would start a new header, or a whole new request, on the connection. The error text names
// the header but never repeats its value, which may be a secret.
void requireSendable(const HttpRequest& request);

// Sends one request and yields its response; error statuses are responses, not failures.
// The task completes on the UI thread.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual Task<HttpResponse> send(HttpRequest request) = 0;
};

}  // namespace kinlo
