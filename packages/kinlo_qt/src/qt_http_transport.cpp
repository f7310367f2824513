#include "qt_http_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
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

// Error codes Qt derives from an HTTP status: the exchange itself went through.
bool isStatusError(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::NoError ||
           (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownContentError && error != QNetworkReply::ContentReSendError) ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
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

QNetworkRequest toNetworkRequest(const HttpRequest& request, const QUrl& url) {
    QNetworkRequest networkRequest(url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::UserVerifiedRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // The manager has no cache; saying so per request would add "Cache-Control" and "Pragma".
    for (const HttpHeader& header : request.headers) {
        networkRequest.setRawHeader(QByteArray::fromStdString(header.name),
                                    QByteArray::fromStdString(header.value));
    }
    return networkRequest;
}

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

Task<HttpResponse> QtHttpTransport::send(HttpRequest request) {
    if (_closing) throw HttpTransportError("request refused: transport closed");
    const QUrl url = requireHttpUrl(request.url);
    const QNetworkRequest networkRequest = toNetworkRequest(request, url);
    const QByteArray method = QByteArray::fromStdString(request.method);
    const QByteArray body = QByteArray::fromStdString(request.body);

    // A named awaitable: GCC 12 destroys a lambda with non-trivial captures twice when it is
    // a temporary inside a co_await expression (https://github.com/equeim/tremotesf2/pull/551).
    Callback<HttpResponse> exchange([this, networkRequest, method, body, url](auto resolve,
                                                                           Reject reject) {
        QNetworkReply* reply = nullptr;
        if (method == "GET" && body.isEmpty()) {
            reply = _manager->get(networkRequest);
        } else if (method == "POST") {
            reply = _manager->post(networkRequest, body);
        } else {
            reply = _manager->sendCustomRequest(networkRequest, method, body);
        }
        _pending.emplace(reply, reject);

        // Qt has read the whole 3xx response by the time it asks whether to follow it.
        QObject::connect(reply, &QNetworkReply::redirected, reply,
                         [this, reply, url, resolve](const QUrl& target) {
                             if (sameOrigin(url, url.resolved(target))) {
                                 emit reply->redirectAllowed();
                                 return;
                             }
                             HttpResponse response = toResponse(
                                 *reply, reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
                             _pending.erase(reply);
                             QObject::disconnect(reply, nullptr, nullptr, nullptr);
                             reply->abort();
                             reply->deleteLater();
                             resolve(std::move(response));
                         });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, resolve, reject] {
            _pending.erase(reply);
            reply->deleteLater();
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (status.isValid() && isStatusError(reply->error())) {
                resolve(toResponse(*reply, status.toInt()));
            } else {
                reject(std::make_exception_ptr(
                    HttpTransportError(reply->errorString().toStdString())));
            }
        });
    });
    co_return co_await exchange;
}

}  // namespace kinlo
