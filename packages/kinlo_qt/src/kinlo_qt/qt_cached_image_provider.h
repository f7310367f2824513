#pragma once

#include <QPointer>
#include <QQuickAsyncImageProvider>

class QNetworkAccessManager;

namespace kinlo {

class QtFileCache;

// Network pictures through the media file cache:
//   image://kinlocache/<base64 of the percent-encoded URL>   (see cachedImageSource)
// A held copy is decoded from disk; otherwise the URL is fetched into the cache first. When the
// cache cannot store it the picture is downloaded straight into memory, so pictures still show.
// Decoding runs on the thread pool; the cache is used on the UI thread only.
class CachedImageProvider final : public QQuickAsyncImageProvider {
public:
    static constexpr const char* kName = "kinlocache";

    // `cache` must outlive every engine the provider is installed in.
    explicit CachedImageProvider(QtFileCache& cache);
    ~CachedImageProvider() override;

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // The provider URL of a picture URL, as CachedImage.qml builds it.
    static QString imageSource(const QString& url);
    // The picture URL in a provider id; empty when the id is malformed.
    static QString urlOf(const QString& id);

private:
    class Loader;
    QPointer<Loader> _loader;
};

}  // namespace kinlo
