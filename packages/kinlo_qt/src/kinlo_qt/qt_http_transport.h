#pragma once

#include <functional>
#include <map>
#include <memory>

#include "kinlo_runtime/platform/http_transport.h"

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace kinlo {

// The core's transport over QNetworkAccessManager, on the UI thread. Each request stands alone:
// no cookies, no cache. Redirects are followed only within the origin (scheme, host, port) of
// the request, so its headers, the API key among them, never reach another origin; any other
// redirect comes back as the 3xx response itself. A request goes out at most once: Qt's own re-send
// after a connection closed without an answer becomes the request's failure. A request whose method
// or headers would break the header block (a CR or LF in the API key) fails before it connects.
class QtHttpTransport final : public HttpTransport {
public:
    QtHttpTransport();
    ~QtHttpTransport() override;
    QtHttpTransport(const QtHttpTransport&) = delete;
    QtHttpTransport& operator=(const QtHttpTransport&) = delete;

    Task<HttpResponse> send(HttpRequest request) override;

private:
    using Reject = std::function<void(std::exception_ptr)>;
    static constexpr int kMaxRedirects = 20;

    Task<HttpResponse> exchange(const HttpRequest& request, const QUrl& url);

    std::unique_ptr<QNetworkAccessManager> _manager;
    // Requests in flight, failed when the transport goes away so no awaiter is left hanging.
    std::map<QNetworkReply*, Reject> _pending;
    bool _closing = false;
};

}  // namespace kinlo
