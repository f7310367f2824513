#include "kinlo_qt/qt_cached_image_provider.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <mutex>

#include "kinlo_qt/qt_file_cache.h"

namespace kinlo {

namespace {

class CachedImageResponse;

constexpr qint64 kMaxPictureBytes = 32 * 1024 * 1024;

// What the UI thread and the pool share with a response, which the engine may delete at any time.
struct ResponseLink {
    std::mutex mutex;
    CachedImageResponse* response = nullptr;
    QSize requestedSize;
};

class CachedImageResponse final : public QQuickImageResponse {
public:
    explicit CachedImageResponse(std::shared_ptr<ResponseLink> link) : _link(std::move(link)) {
        _link->response = this;
    }
    ~CachedImageResponse() override {
        std::lock_guard lock(_link->mutex);
        _link->response = nullptr;
    }
    QQuickTextureFactory* textureFactory() const override {
        return QQuickTextureFactory::textureFactoryForImage(_image);
    }
    QString errorString() const override { return _error; }

    // Called with the link's mutex held.
    void complete(QImage image, QString error) {
        _image = std::move(image);
        _error = std::move(error);
        emit finished();
    }

private:
    std::shared_ptr<ResponseLink> _link;
    QImage _image;
    QString _error;
};

void deliver(const std::shared_ptr<ResponseLink>& link, QImage image, QString error) {
    std::lock_guard lock(link->mutex);
    if (link->response != nullptr) link->response->complete(std::move(image), std::move(error));
}

QImage decode(QImageReader& reader, const QSize& requested) {
    if (requested.isValid() && !requested.isEmpty() && reader.size().isValid()) {
        reader.setScaledSize(reader.size().scaled(requested, Qt::KeepAspectRatioByExpanding));
    }
    return reader.read();
}

void decodeFile(std::shared_ptr<ResponseLink> link, QString path) {
    QThreadPool::globalInstance()->start([link = std::move(link), path] {
        QImageReader reader(path);
        QImage image = decode(reader, link->requestedSize);
        deliver(link, image, image.isNull() ? reader.errorString() : QString());
    });
}

void decodeBytes(std::shared_ptr<ResponseLink> link, QByteArray bytes) {
    QThreadPool::globalInstance()->start([link = std::move(link), bytes] {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        QImage image = decode(reader, link->requestedSize);
        deliver(link, image, image.isNull() ? reader.errorString() : QString());
    });
}

}  // namespace

// Lives on the UI thread with the cache; requests reach it queued from the engine's loader thread.
class CachedImageProvider::Loader final : public QObject {
public:
    explicit Loader(QtFileCache& cache) : _cache(cache), _cacheLifetime(cache.lifetime()) {}

    void load(const QString& url, std::shared_ptr<ResponseLink> link) {
        // The engine may let its provider go on its loader thread, after the module's cache went:
        // loads queued meanwhile find no cache.
        if (_cacheLifetime.expired()) return deliver(link, {}, QStringLiteral("the picture cache is gone"));
        if (std::optional<CachedFile> held = _cache.lookupNow(url.toStdString())) {
            return decodeFile(std::move(link), QString::fromStdString(held->path));
        }
        QPointer<Loader> self(this);
        _cache.fetchWith(url.toStdString(), [self, url, link](std::optional<CachedFile> file, std::string error) {
            if (file) return decodeFile(link, QString::fromStdString(file->path));
            // A fetch failed by the cache's own end is no reason to download.
            if (self && self->_cacheLifetime.expired()) return deliver(link, {}, QStringLiteral("the picture cache is gone"));
            // The server refused the picture: that is its answer, not something to ask again.
            if (self && self->_cache.refusedWith(url.toStdString())) return deliver(link, {}, QString::fromStdString(error));
            if (self) self->download(url, link);
        });
    }

private:
    // The cache could not keep it: the picture still shows, uncached.
    void download(const QString& url, std::shared_ptr<ResponseLink> link) {
        const QUrl target(url, QUrl::StrictMode);
        if (!target.isValid() || (target.scheme() != "http" && target.scheme() != "https")) {
            return deliver(link, {}, QStringLiteral("not an http(s) picture URL"));
        }
        QNetworkRequest request(target);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setTransferTimeout(30'000);
        QNetworkReply* reply = _network.get(request);
        // Held in memory: a picture larger than any the views show is refused.
        QObject::connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
            if (received > kMaxPictureBytes) reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, this, [reply, link] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (reply->error() != QNetworkReply::NoError || status != 200) {
                return deliver(link, {}, reply->errorString());
            }
            decodeBytes(link, reply->readAll());
        });
    }

    QtFileCache& _cache;
    std::weak_ptr<const void> _cacheLifetime;
    QNetworkAccessManager _network;
};

CachedImageProvider::CachedImageProvider(QtFileCache& cache) : _loader(new Loader(cache)) {}

// The engine deletes its providers on the UI thread, before the cache goes: deleting the loader
// there drops the requests still queued for it.
CachedImageProvider::~CachedImageProvider() {
    if (!_loader) return;
    if (_loader->thread() == QThread::currentThread()) {
        delete _loader.data();
    } else {
        _loader->deleteLater();
    }
}

QString CachedImageProvider::imageSource(const QString& url) {
    return QStringLiteral("image://%1/%2")
        .arg(QLatin1String(kName), QString::fromLatin1(QUrl::toPercentEncoding(url).toBase64()));
}

QString CachedImageProvider::urlOf(const QString& id) {
    const auto decoded = QByteArray::fromBase64Encoding(id.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return {};
    return QUrl::fromPercentEncoding(*decoded);
}

QQuickImageResponse* CachedImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize) {
    auto link = std::make_shared<ResponseLink>();
    link->requestedSize = requestedSize;
    auto* response = new CachedImageResponse(link);
    const QString url = urlOf(id);
    if (url.isEmpty() || !_loader) {
        // Answered in a later turn, after the engine has connected to the response.
        QMetaObject::invokeMethod(response, [link, id] {
            deliver(link, {}, QStringLiteral("no picture URL in \"%1\"").arg(id));
        }, Qt::QueuedConnection);
        return response;
    }
    QMetaObject::invokeMethod(_loader.data(), [loader = _loader, url, link] {
        if (loader) loader->load(url, link);
    }, Qt::QueuedConnection);
    return response;
}

}  // namespace kinlo
