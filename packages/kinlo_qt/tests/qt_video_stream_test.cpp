#include "media_server.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <ostream>

#include "gui_event_loop.h"
#include "test_clips.h"
#include "kinlo_components/common_widgets/cached_video_player/video_player_service.h"
#include "kinlo_qt/qt_file_cache.h"
#include "kinlo_qt/qt_video_player.h"

// As in the lifetime tests: GStreamer's PulseAudio probe and a GLib constructor keep allocations for
// the process's life, and playbin's finalisation leaves GLib's few bytes; their stacks need the
// slow unwinder. GStreamer's HTTP source may leave a socket's GLib source of libsoup's behind when
// a pipeline that was reading is torn down.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgstpulseaudio.so\nleak:_dl_init\nleak:gst_structure_free\nleak:libsoup-2.4.so\n";
}

namespace kinlo {
namespace {

using std::chrono::milliseconds;

// Under valgrind a video decodes many times slower.
bool underMemcheck() { return std::getenv("KINLO_MEMCHECK") != nullptr; }
std::chrono::seconds guard() { return std::chrono::seconds(underMemcheck() ? 300 : 30); }

// How a view meets a video the cache does not hold yet.
enum class Scene {
    oneLoopingView,  // a muted looping view plays on through its loop points
    previewThenPage, // a preview shows it, goes, and a page opens the same URL while it downloads
};

struct StreamCase {
    const char* name;
    Scene scene;
    milliseconds chunkDelay;
    // On a fast network the copy may be whole before the player opens: it then plays the file.
    bool readsTheDownload;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class VideoStreamTest : public ::testing::TestWithParam<StreamCase> {
protected:
    VideoStreamTest() {
        // Frames need a GUI application, not a screen: the sanitizer runs have no display.
        if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
        guiApplication();
    }
    ~VideoStreamTest() override {
        QtVideoController::releaseRetiredPlayers();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A controller as the muted looping views get theirs: from the service, on the network URL.
    std::shared_ptr<VideoController> openLooping(CachedVideoPlayerService& service, const std::string& url) {
        auto controller = awaitTask(service.getControllerForVideo(url));
        awaitTask(controller->initialize());
        controller->setLooping(true);
        controller->setVolume(0.0);
        controller->play();
        return controller;
    }

    const std::string clip = makeClip(false);
    const std::string name = QFileInfo(QString::fromStdString(clip)).fileName().toStdString();
    const qint64 size = QFileInfo(QString::fromStdString(clip)).size();
    MediaServer server{QFileInfo(QString::fromStdString(clip)).absolutePath().toStdString()};
    QTemporaryDir dir;
    QtFileCache cache{dir.path(), {.maxAge = std::chrono::hours(24 * 30), .now = {}, .servesPlayers = true}};
    QtVideoControllerFactory factory;
    CachedVideoPlayerService service{cache, factory};
};

TEST_P(VideoStreamTest, EachByteOfAVideoCrossesTheNetworkOnce) {
    server.setChunkDelay(GetParam().chunkDelay);
    // Where the player is to read the download, the download waits halfway until it has opened.
    if (GetParam().readsTheDownload) server.holdHalfway();
    const std::string path = "/clip/" + name;
    const std::string url = server.url(path);
    std::shared_ptr<VideoController> shown = openLooping(service, url);
    if (GetParam().scene == Scene::previewThenPage) {
        shown->dispose();
        // The page finds no copy yet and opens the network URL, as the exercise screens do.
        shown = factory.create({VideoSource::Kind::network, url}, VideoPlayerOptions{});
        awaitTask(shown->initialize());
        shown->setLooping(true);
        shown->setVolume(0.0);
        shown->play();
    }
    server.release();
    auto& player = dynamic_cast<QtVideoController&>(*shown);
    QTimer look;
    look.start(20);
    // Past two loop points, the second after the copy is whole.
    runEventLoopUntil([&] { return player.loops() >= 2 && cache.lookupNow(url).has_value(); }, guard());
    const int loopsWhenWhole = player.loops();
    runEventLoopUntil([&] { return player.loops() > loopsWhenWhole; }, guard());
    EXPECT_TRUE(player.state().error.empty()) << player.state().error;
    shown->dispose();

    EXPECT_EQ(static_cast<qint64>(server.sent(path)), size) << "bytes from the origin for one view of a file of " << size;
    EXPECT_EQ(server.requests(path), 1);
    if (GetParam().readsTheDownload) {
        EXPECT_GT(cache.bytesStreamed(), 0) << "the player read the download as it arrived";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, VideoStreamTest,
    ::testing::Values(StreamCase{"loopingViewFastNetwork", Scene::oneLoopingView, milliseconds(0), false},
                      StreamCase{"loopingViewSlowNetwork", Scene::oneLoopingView, milliseconds(15), true},
                      StreamCase{"previewThenPageSlowNetwork", Scene::previewThenPage, milliseconds(15), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoStreamTest, ADownloadCutShortIsAnErrorForThePlayerNeverAShortVideo) {
    // The cut waits until the player has read some of what arrived.
    server.holdHalfway();
    const std::string url = server.url("/clip/" + name + "?cut=1");
    std::shared_ptr<VideoController> controller;
    std::optional<bool> opened;
    startDetached(
        [](CachedVideoPlayerService& s, std::string u, std::shared_ptr<VideoController>& out) -> Task<void> {
            Task<std::shared_ptr<VideoController>> getting = s.getControllerForVideo(u);
            out = co_await std::move(getting);
            out->setLooping(true);
            out->setVolume(0.0);
            out->play();
            Task<void> initializing = out->initialize();
            co_await std::move(initializing);
        }(service, url, controller),
        [&](Outcome<void> outcome) { opened = outcome.ok(); });
    auto* player = [&] {
        runEventLoopUntil([&] { return controller != nullptr; });
        return dynamic_cast<QtVideoController*>(controller.get());
    }();
    ASSERT_NE(player, nullptr);
    QTimer look;
    look.start(20);
    runEventLoopUntil([&] { return cache.bytesStreamed() > 0 || (opened && !*opened); }, guard());
    EXPECT_GT(cache.bytesStreamed(), 0) << "the player read the half that arrived";
    server.release();
    runEventLoopUntil([&] { return (opened && !*opened) || !player->state().error.empty(); }, guard());
    EXPECT_EQ(player->loops(), 0) << "the half that arrived was played as the whole video";
    EXPECT_FALSE(cache.lookupNow(url).has_value());
    controller->dispose();
}

}  // namespace
}  // namespace kinlo
