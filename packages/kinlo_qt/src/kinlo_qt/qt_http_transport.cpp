#include "kinlo_qt/qt_http_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <utility>

namespace kinlo {

namespace {

bool sameOrigin(const QUrl& a, const QUrl& b) {
    const auto defaultPort = [](const QUrl& url) { return url.scheme() == "https" ? 443 : 80; };
    return a.scheme() == b.scheme() && a.host() == b.host() &&
           a.port(defaultPort(a)) == b.port(defaultPort(b));
}

QUrl requireHttpUrl(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const bool http = url.scheme() == "http" || url.scheme() == "https";
    if (!url.isValid() || !http || url.host().isEmpty()) {
        throw HttpTransportError("refused URL \"" + text + "\": not an absolute http(s) URL");
    }
    return url;
}

// Errors that say the exchange itself broke: the connection, a proxy, or the framing of the body.
// Any other error beside a status is Qt's reading of that status (it files 400 and 418 under
// ProtocolInvalidOperationError and 407 under ProxyAuthenticationRequiredError), so the reply is a
// response. A redirect's refused re-send is judged by the caller.
bool transferBroke(QNetworkReply::NetworkError error) {
    return (error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownNetworkError) ||
           (error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::ProxyTimeoutError) ||
           error == QNetworkReply::UnknownProxyError || error == QNetworkReply::ProtocolFailure ||
           error == QNetworkReply::ContentReSendError;
}

HttpResponse toResponse(QNetworkReply& reply, int status) {
    HttpResponse response;
    response.status = status;
    response.body = reply.readAll().toStdString();
    for (const auto& [name, value] : reply.rawHeaderPairs()) {
        response.headers.push_back({name.toStdString(), value.toStdString()});
    }
    response.contentType = reply.rawHeader("Content-Type").toStdString();
    return response;
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameName(const std::string& a, const char* b) {
    return QByteArray::fromStdString(a).compare(b, Qt::CaseInsensitive) == 0;
}

// One hop as the request goes out: Qt itself never follows a redirect.
QNetworkRequest toNetworkRequest(const std::vector<HttpHeader>& headers, const QUrl& url) {
    QNetworkRequest networkRequest(url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // The manager has no cache; saying so per request would add "Cache-Control" and "Pragma".
    for (const HttpHeader& header : headers) {
        networkRequest.setRawHeader(QByteArray::fromStdString(header.name),
                                    QByteArray::fromStdString(header.value));
    }
    return networkRequest;
}

// A request body that can be read only once. Qt sends a request again by itself when the connection
// closes before the answer (after a stall, or on a kept-alive connection the backend dropped): one
// GET then fails only after twice the stall, and a POST would submit the user's answers twice. Qt
// rewinds the body before it re-sends, so a body that refuses to rewind turns the re-send into the
// request's failure. Every request carries one, an empty one for a GET, for that reason.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray data) : _data(std::move(data)) { open(QIODevice::ReadOnly); }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return _data.size() - _read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* out, qint64 max) override {
        const qint64 count = std::min<qint64>(max, _data.size() - _read);
        if (count <= 0) return -1;
        std::memcpy(out, _data.constData() + _read, static_cast<std::size_t>(count));
        _read += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray _data;
    qint64 _read = 0;
};

}  // namespace

QtHttpTransport::QtHttpTransport() : _manager(std::make_unique<QNetworkAccessManager>()) {}

QtHttpTransport::~QtHttpTransport() {
    _closing = true;
    auto pending = std::exchange(_pending, {});
    for (auto& [reply, reject] : pending) {
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    _manager.reset();
    for (auto& [reply, reject] : pending) {
        reject(std::make_exception_ptr(HttpTransportError("request cancelled: transport closed")));
    }
}

// Redirects are followed here rather than by Qt: Qt copies every header to any target, and its
// user-verified policy was seen to send the first request twice now and then.
Task<HttpResponse> QtHttpTransport::send(HttpRequest request) {
    requireSendable(request);
    const QUrl origin = requireHttpUrl(request.url);
    QUrl url = origin;
    for (int hop = 0;; ++hop) {
        HttpResponse response = co_await exchange(request, url);
        if (!isRedirect(response.status)) co_return response;
        const auto location = std::find_if(response.headers.begin(), response.headers.end(),
                                           [](const HttpHeader& h) { return sameName(h.name, "Location"); });
        if (location == response.headers.end()) co_return response;
        const QUrl target = url.resolved(QUrl(QString::fromStdString(location->value)));
        // Another origin never sees this request's headers, the API key among them.
        if (!sameOrigin(origin, target)) co_return response;
        if (hop == kMaxRedirects) throw HttpTransportError("too many redirects from " + request.url);
        const bool keepsMethod = response.status == 307 || response.status == 308 ||
                                 (response.status != 303 && request.method != "POST") ||
                                 request.method == "HEAD";
        if (!keepsMethod) {
            request.method = "GET";
            request.body.clear();
            std::erase_if(request.headers, [](const HttpHeader& h) {
                return sameName(h.name, "Content-Type") || sameName(h.name, "Content-Length");
            });
        }
        url = target;
    }
}

Task<HttpResponse> QtHttpTransport::exchange(const HttpRequest& request, const QUrl& url) {
    if (_closing) throw HttpTransportError("request refused: transport closed");
    const QNetworkRequest networkRequest = toNetworkRequest(request.headers, url);
    const QByteArray method = QByteArray::fromStdString(request.method);
    const QByteArray body = QByteArray::fromStdString(request.body);

    // A named awaitable: GCC 12 destroys a lambda with non-trivial captures twice when it is
    // a temporary inside a co_await expression (https://github.com/equeim/tremotesf2/pull/551).
    Callback<HttpResponse> finished([this, networkRequest, method, body](auto resolve, Reject reject) {
        QNetworkRequest oneShot = networkRequest;
        // Streamed, not copied by Qt: a copy it holds is a copy it can send again.
        oneShot.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        // Without a length Qt copies the body after all; a GET so says "Content-Length: 0".
        oneShot.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        auto* device = new OneShotBody(body);
        QNetworkReply* reply = _manager->sendCustomRequest(oneShot, method, device);
        device->setParent(reply);
        _pending.emplace(reply, reject);
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, resolve, reject] {
            _pending.erase(reply);
            reply->deleteLater();
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // Qt rewinds the body on a 307 or 308 too, and fails when it cannot; the redirect is
            // still an answer, which send() follows itself.
            const bool redirectAnswer = status.isValid() && isRedirect(status.toInt()) &&
                                        reply->error() == QNetworkReply::ContentReSendError;
            if (status.isValid() && (!transferBroke(reply->error()) || redirectAnswer)) {
                resolve(toResponse(*reply, status.toInt()));
            } else {
                // Qt's text for a refused re-send is "Unknown error".
                const std::string text = reply->error() == QNetworkReply::ContentReSendError
                                             ? "connection closed before an answer; the request was not sent again"
                                             : reply->errorString().toStdString();
                reject(std::make_exception_ptr(HttpTransportError(text)));
            }
        });
    });
    co_return co_await finished;
}

}  // namespace kinlo
