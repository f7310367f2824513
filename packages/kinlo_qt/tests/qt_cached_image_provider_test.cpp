#include "media_server.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQuickTextureFactory>
#include <QTemporaryDir>

#include "gui_event_loop.h"
#include "kinlo_qt/qt_cached_image_provider.h"
#include "kinlo_qt/qt_file_cache.h"

namespace kinlo {
namespace {

struct Picture {
    QSize size;
    QString error;
};

class CachedImageProviderTest : public ::testing::Test {
protected:
    CachedImageProviderTest() { guiApplication(); }

    Picture request(CachedImageProvider& provider, const QString& id, QSize requested = {}) {
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, requested));
        bool finished = false;
        QObject context;  // delivers the pool thread's signal to this thread's loop
        QObject::connect(response.get(), &QQuickImageResponse::finished, &context, [&] { finished = true; });
        runEventLoopUntil([&] { return finished; });
        Picture picture{{}, response->errorString()};
        if (std::unique_ptr<QQuickTextureFactory> texture{response->textureFactory()}) picture.size = texture->image().size();
        return picture;
    }
    static QString idOf(const std::string& url) {
        return CachedImageProvider::imageSource(QString::fromStdString(url)).section('/', 3);
    }

    MediaServer server{KINLO_DEMO_MEDIA_DIR};
    QTemporaryDir dir;
};

TEST_F(CachedImageProviderTest, APictureIsStoredInTheCacheAndServedFromItAfterwards) {
    QtFileCache cache(dir.path());
    CachedImageProvider provider(cache);
    const std::string url = server.url("/files/squat.jpg?v=1&w=2");
    const Picture first = request(provider, idOf(url));
    EXPECT_EQ(first.size, QSize(360, 360)) << first.error.toStdString();
    EXPECT_TRUE(cache.lookupNow(url).has_value());
    const Picture second = request(provider, idOf(url), QSize(90, 90));
    EXPECT_EQ(second.size, QSize(90, 90));
    EXPECT_EQ(server.requests("/files/squat.jpg"), 1);
}

TEST_F(CachedImageProviderTest, APictureStillShowsWhenTheCacheCannotStoreIt) {
    QFile blocker(QDir(dir.path()).filePath("kinlo_media"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    QtFileCache cache(dir.path());
    ASSERT_FALSE(cache.storing());
    CachedImageProvider provider(cache);
    const Picture picture = request(provider, idOf(server.url("/files/lunge.jpg")));
    EXPECT_EQ(picture.size, QSize(360, 360)) << picture.error.toStdString();
}

TEST_F(CachedImageProviderTest, BadPicturesGiveAnErrorAndNoImage) {
    QtFileCache cache(dir.path());
    CachedImageProvider provider(cache);
    for (const QString& id : {idOf(server.url("/missing")), QString("not*base64"), idOf("file:///etc/hostname"),
                              idOf(server.url("/media/noise.jpg?size=5000"))}) {
        const Picture picture = request(provider, id);
        EXPECT_FALSE(picture.error.isEmpty()) << id.toStdString();
        EXPECT_FALSE(picture.size.isValid()) << id.toStdString();
    }
    // A refusal is the server's answer: the picture is not asked for a second time.
    EXPECT_EQ(server.requests("/missing"), 1);
}

// The engine may release its provider after the module's cache went (on its loader thread, a
// deferred delete later): requests queued before that get an error, and nothing reads the cache.
TEST_F(CachedImageProviderTest, RequestsQueuedPastTheCachesEndFailWithoutTouchingIt) {
    auto cache = std::make_unique<QtFileCache>(dir.path());
    CachedImageProvider provider(*cache);
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(idOf(server.url("/files/squat.jpg")), {}));
    bool finished = false;
    QObject context;
    QObject::connect(response.get(), &QQuickImageResponse::finished, &context, [&] { finished = true; });
    cache.reset();
    runEventLoopUntil([&] { return finished; });
    EXPECT_FALSE(response->errorString().isEmpty());
    EXPECT_EQ(server.requests("/files/squat.jpg"), 0);
}

TEST(CachedImageSource, RoundTripsAnyUrl) {
    for (const QString& url : {QString("http://h/a b.jpg?x=1&y=%2F"), QString("https://h/ü/+.png"), QString("")}) {
        const QString source = CachedImageProvider::imageSource(url);
        EXPECT_TRUE(source.startsWith("image://kinlocache/"));
        EXPECT_EQ(CachedImageProvider::urlOf(source.section('/', 3)), url);
    }
}

}  // namespace
}  // namespace kinlo
