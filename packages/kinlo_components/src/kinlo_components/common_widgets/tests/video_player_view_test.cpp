/*
 * Tests the Kinlo video widgets by loading small QML scenes into a real view and checking what
 * they show and which players they make. The VideoViews fixture swaps in a cache that answers from
 * a map of local files and a factory that keeps a reference to each player, so a scene's request
 * goes from its URL through the cache to a player whose state the test can still read after the
 * widget is gone. VideoOutputs builds on that fixture to check that pages hand a drawn output on
 * through the pool of their window, and VideoControls runs one scene of play controls for a
 * playing and a paused state. Much of this happens asynchronously, so tests wait on conditions,
 * and the cache must be set up before a scene is loaded.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <QGuiApplication>
#include <QQuickItem>
#include <QStyleHints>
#include <QQuickView>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <QtQml/qqmlextensionplugin.h>
#include <map>

#include "kinlo_components/common_widgets/ui/kinlo_video_output.h"
#include "kinlo_components/common_widgets/ui/video_output_pool.h"
#include "kinlo_qt/qt_video_player.h"
#include "kinlo_runtime/platform/file_cache.h"
#include "kinlo_view_testing/ui/test_module.h"
#include "kinlo_view_testing/ui/view_harness.h"

// Pulls in the statically linked plugin, which the inline scenes need for their "import Kinlo" to
// resolve.
Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace kinlo {
namespace {

using testing::ViewHarness;
using testing::property;

// The build must define KINLO_DEMO_MEDIA_DIR as a string literal.
std::string media(const char* name) { return std::string(KINLO_DEMO_MEDIA_DIR) + "/" + name; }

// These URLs serve as keys into HeldFiles, whose fetch() refuses to download.
const std::string kSquat = "http://media.test/squat.mp4";
const std::string kBroken = "http://media.test/broken.mp4";

// A cache that holds the demo files under their URLs and downloads nothing.
class HeldFiles final : public FileCache {
public:
    std::map<std::string, std::string> files;
    // Read each time a lookup runs, so a test sets it before it loads its scene.
    bool failLookups = false;
    // This is a coroutine, so the throw goes to the Task's promise and not straight out of the
    // call. The URL is taken by value, which keeps it alive in the coroutine's frame. An unknown
    // URL gives nullopt, a different outcome from a failed lookup.
    Task<std::optional<CachedFile>> lookup(std::string url) override {
        if (failLookups) throw FileCacheError("index unreadable");
        const auto found = files.find(url);
        if (found == files.end()) co_return std::nullopt;
        co_return CachedFile{url, found->second};
    }
    Task<CachedFile> fetch(std::string url) override {
        throw FileCacheError("no downloads here: " + url);
        // Never reached, but its co_return is what makes this function a coroutine. Without it the
        // throw above would leave the call directly instead of passing through the Task.
        co_return CachedFile{};
    }
};

// Real players, kept for inspection.
class KeptControllers final : public VideoControllerFactory {
public:
    // Hands out the real player and keeps a second reference to it. The cast is unchecked, so it
    // holds only while the real factory makes QtVideoController objects.
    std::shared_ptr<VideoController> create(VideoSource source, VideoPlayerOptions options) override {
        auto controller = _real.create(std::move(source), options);
        made.push_back(std::static_pointer_cast<QtVideoController>(controller));
        return controller;
    }
    // In order of creation, so the size tells how many players a scene asked for. The references
    // keep a player readable after its widgets have let go of it, which is how tests can still ask
    // for disposed().
    std::vector<std::shared_ptr<QtVideoController>> made;

private:
    QtVideoControllerFactory _real;
};

class VideoViews : public ::testing::Test {
protected:
    // The broken URL does have a cache entry, but one whose path does not exist: its lookup
    // succeeds and the failure comes only when the player opens the file.
    VideoViews() {
        ViewHarness::ensureApp();
        files.files[kSquat] = media("squat.mp4");
        files.files[kBroken] = "/nonexistent/broken.mp4";
        _harness = std::make_unique<ViewHarness>(_module);
    }
    ViewHarness& ui() { return *_harness; }
    // A fatal assertion returns from load() alone, so a test body that called it runs on. When
    // SetUp() calls it, googletest skips the test body instead.
    void load(const QString& qml) { ASSERT_TRUE(ui().loadQml(qml)) << ui().errors().toStdString(); }
    // False for an item that is missing as well as for one that is hidden, itself or through a
    // parent.
    bool visible(const QString& name) {
        QQuickItem* item = ui().findByObjectName(name);
        return item != nullptr && item->isVisible();
    }
    QList<QQuickItem*> shownVideos() {
        QList<QQuickItem*> shown;
        for (QQuickItem* item : ui().findAllByObjectName("videoOutput")) {
            if (item->isVisible()) shown.push_back(item);
        }
        return shown;
    }

    HeldFiles files;
    KeptControllers controllers;
    // Holds pointers to the cache and the factory, so it is declared after them and destroyed
    // before them. The harness, built on the module, comes last and goes first.
    testing::TestModule _module{nullptr, &files, &controllers};
    std::unique_ptr<ViewHarness> _harness;
};

TEST_F(VideoViews, TwoWidgetsOfOneUrlShareOneMutedLoopingController) {
    load(QString::fromStdString(R"(import QtQuick
import Kinlo
Column {
    property bool showFirst: true
    property bool showSecond: true
    Loader { objectName: "first"; active: parent.showFirst; sourceComponent: CachedVideoPlayerWidget { url: ")" + kSquat + R"("; height: 375; width: 390 } }
    Loader { objectName: "second"; active: parent.showSecond; sourceComponent: CachedVideoPlayerWidget { url: ")" + kSquat + R"("; height: 375; width: 390 } }
})"));
    ASSERT_TRUE(ui().waitFor([&] { return shownVideos().size() == 2; }, std::chrono::seconds(10)));
    // Two widgets, one URL, one player: a second entry here would mean that they do not share.
    ASSERT_EQ(controllers.made.size(), 1u);
    const auto controller = controllers.made[0];
    EXPECT_EQ(controller->source(), (VideoSource{VideoSource::Kind::file, media("squat.mp4")}));
    EXPECT_TRUE(controller->state().looping);
    EXPECT_EQ(controller->state().volume, 0.0);
    EXPECT_FALSE(controller->hasAudioOutput());
    // 360 / 640 is 0.5625, while the 390 by 375 box is 1.04, so a picture stretched to fill the
    // widget would fail.
    EXPECT_NEAR(property(shownVideos()[0], "width").toDouble() / property(shownVideos()[0], "height").toDouble(),
                360.0 / 640.0, 0.01);
    ui().screenshot("video/cached_video_player_widget_shared");

    ui().root()->setProperty("showFirst", false);
    ASSERT_TRUE(ui().waitFor([&] { return shownVideos().size() == 1; }));
    // Lets a frame pass first, so that a disposal set off by the removal has a chance to show
    // before the check.
    ui().waitForFrame();
    EXPECT_FALSE(controller->disposed()) << "the other view keeps it playing";
    EXPECT_TRUE(controller->state().playing);
    ui().root()->setProperty("showSecond", false);
    // The factory's list still holds a reference, so this sees an explicit disposal and not just
    // the last reference going away.
    EXPECT_TRUE(ui().waitFor([&] { return controller->disposed(); }));
}

TEST_F(VideoViews, AWidgetWhoseVideoCannotPlayShowsTheEmptyVideo) {
    load(QString::fromStdString("import Kinlo\nCachedVideoPlayerWidget { url: \"" + kBroken + "\"; height: 375 }"));
    ASSERT_TRUE(ui().waitFor([&] { return ui().findByText("No video found for this exercise") != nullptr; },
                             std::chrono::seconds(10)));
    EXPECT_TRUE(shownVideos().isEmpty());
    ui().screenshot("video/cached_video_player_widget_error");
}

TEST_F(VideoViews, CachedVideoPlayerPlaysTheCopyWithSoundAndDisposesItWithTheView) {
    load(QString::fromStdString(R"(import QtQuick
import Kinlo
Item {
    property bool shown: true
    Loader { anchors.fill: parent; active: parent.shown; sourceComponent: CachedVideoPlayer { url: ")" + kSquat + R"(" } }
})"));
    ASSERT_TRUE(ui().waitFor([&] { return shownVideos().size() == 1; }, std::chrono::seconds(10)));
    ASSERT_EQ(controllers.made.size(), 1u);
    const auto controller = controllers.made[0];
    EXPECT_EQ(controller->source().kind, VideoSource::Kind::file);
    EXPECT_TRUE(controller->state().looping);
    EXPECT_EQ(controller->state().volume, 1.0);
    EXPECT_TRUE(ui().waitFor([&] { return controller->state().playing; }));
    // With sound on, the picture once stayed on its first frame: it must move on (a second of the
    // media's own time, read from the shown frames).
    auto* output = ui().findByObjectName("videoOutput");
    ASSERT_NE(output, nullptr);
    auto* sink = property(output, "videoSink").value<QVideoSink*>();
    ASSERT_NE(sink, nullptr);
    const qint64 firstUs = sink->videoFrame().startTime();
    // Compares media time in microseconds, not time on the clock: from a first frame at 40,000 the
    // wait ends once a frame at 1,040,000 or later is shown.
    EXPECT_TRUE(ui().waitFor([&] { return sink->videoFrame().startTime() - firstUs >= 1'000'000; }, std::chrono::seconds(10)))
        << "the picture stays at " << sink->videoFrame().startTime() << " us";
    EXPECT_FALSE(controller->hasAudioOutput()) << "the clip has no audio track: no audio device is opened for it";
    ui().screenshot("video/cached_video_player");
    ui().root()->setProperty("shown", false);
    EXPECT_TRUE(ui().waitFor([&] { return controller->disposed(); }));
}

TEST_F(VideoViews, CachedVideoPlayerShowsTheErrorTextWhenTheLookupFails) {
    files.failLookups = true;
    load(QString::fromStdString("import Kinlo\nCachedVideoPlayer { url: \"" + kSquat + "\" }"));
    EXPECT_TRUE(ui().waitFor([&] { return ui().findByText("Oops, something unexpected happened") != nullptr; }));
    // The lookup comes before the player, so when it fails none is made.
    EXPECT_TRUE(controllers.made.empty());
}

TEST_F(VideoViews, KinloVideoPlayerThatNeverGetsReadyKeepsTheLoadingPicture) {
    load(QString::fromStdString("import Kinlo\nKinloVideoPlayer { url: \"" + kBroken + "\" }"));
    // Waits until the player has recorded its error. Checked any earlier, the loading picture
    // could be there merely because the file was still being opened.
    ASSERT_TRUE(ui().waitFor([&] { return !controllers.made.empty() && !controllers.made[0]->state().error.empty(); },
                             std::chrono::seconds(10)));
    EXPECT_TRUE(visible("videoLoading"));
    EXPECT_TRUE(shownVideos().isEmpty());
}

// Pages that come and go, each with a video output, as the module's pages do: shown, taken out of
// the window, then destroyed.
class VideoOutputs : public VideoViews {
protected:
    // Only the first page is open at the start. The sizes differ so that a reused output can be
    // seen to take on the new page's size, and each output sits in an Item of its own, which
    // leave() detaches as the page.
    void SetUp() override {
        load(R"(import QtQuick
import Kinlo
Column {
    property bool showFirst: true
    property bool showSecond: false
    Loader { active: parent.showFirst; sourceComponent: Item { KinloVideoOutput { objectName: "first"; width: 90; height: 160 } } }
    Loader { active: parent.showSecond; sourceComponent: Item { KinloVideoOutput { objectName: "second"; width: 45; height: 80 } } }
})");
    }
    // Null when the page is not loaded, as the cast passes a null on.
    KinloVideoOutput* output(const char* name) { return qobject_cast<KinloVideoOutput*>(ui().findByObjectName(name)); }
    static const char* shownProperty(const char* name) { return std::string(name) == "first" ? "showFirst" : "showSecond"; }
    void open(const char* name) { ui().root()->setProperty(shownProperty(name), true); }
    // As a stack view lets a page go: out of the window first, destroyed later.
    void leave(const char* name) {
        // The parent is the page's Item, so the whole page leaves the window while it still
        // exists.
        if (KinloVideoOutput* shown = output(name)) shown->parentItem()->setParentItem(nullptr);
        ui().root()->setProperty(shownProperty(name), false);
        // Runs the pending deletions now, so that the page is really gone when leave() returns.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Counts the outputs that the pool of this view has made. It stays the same when a page is
    // given one that already exists.
    int made() { return VideoOutputPool::of(&ui().view(), ui().view().engine())->made(); }
    // The pixels are never filled in. Frames compare equal only when they share the same data, so
    // a match in a test means this very frame arrived and not one like it.
    static QVideoFrame frame() {
        QVideoFrame f(QVideoFrameFormat(QSize(4, 4), QVideoFrameFormat::Format_BGRA8888));
        f.map(QVideoFrame::WriteOnly);
        f.unmap();
        return f;
    }
};

TEST_F(VideoOutputs, APageThatGoesLeavesItsOutputInTheWindowForTheNextPage) {
    KinloVideoOutput* first = output("first");
    ASSERT_NE(first, nullptr);
    // Turns null if the output is destroyed, which lets the test tell a kept output from a deleted
    // one.
    const QPointer<QQuickItem> drawn = first->output();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->size(), QSizeF(90, 160));
    EXPECT_EQ(made(), 1);
    // Each time an output comes into a window its sink makes a GL context again. (A video output
    // does not say when its window changes; an item of its own inside it does.)
    int windowChanges = 0;
    // Context object of the connection below. It is declared after the counter and so destroyed
    // before it, which ends the connection before teardown could make the lambda write to a dead
    // variable.
    const QObject counting;
    // Owned by the drawn output. It enters the window on construction, before the signal is
    // connected, so that entry is not counted.
    auto* probe = new QQuickItem(drawn);
    QObject::connect(probe, &QQuickItem::windowChanged, &counting, [&] { ++windowChanges; });

    leave("first");
    ASSERT_EQ(output("first"), nullptr);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(windowChanges, 0);

    open("second");
    ASSERT_NE(output("second"), nullptr);
    EXPECT_EQ(output("second")->output(), drawn.data());
    EXPECT_EQ(drawn->size(), QSizeF(45, 80));
    open("first");
    EXPECT_NE(output("first")->output(), drawn.data()) << "two pages at once draw on two outputs";
    EXPECT_EQ(made(), 2);

    // Round and round: no more outputs, and none out of the window on the way.
    for (int round = 0; round < 3; ++round) {
        // Both pages go before either returns, and they return in the other order, so the two
        // outputs must serve whichever page asks.
        leave("first");
        leave("second");
        open("second");
        open("first");
    }
    EXPECT_EQ(made(), 2);
    EXPECT_EQ(windowChanges, 0);
}

TEST_F(VideoOutputs, ShowTheirOwnPicturesAndNoneOfTheLastPage) {
    const QVideoFrame picture = frame();
    // This sink belongs to the page's item, while the one read below belongs to the pooled output.
    // The frame is set on the first and must turn up on the second.
    QPointer<QVideoSink> firstSink = output("first")->videoSink();
    firstSink->setVideoFrame(picture);
    QQuickItem* drawn = output("first")->output();
    EXPECT_EQ(VideoOutputPool::sinkOf(drawn)->videoFrame(), picture);

    leave("first");
    EXPECT_TRUE(firstSink.isNull()) << "a model that outlives its page has no sink to send to";
    open("second");
    ASSERT_EQ(output("second")->output(), drawn);
    EXPECT_FALSE(VideoOutputPool::sinkOf(drawn)->videoFrame().isValid()) << "the last page's picture stays behind";

    // A picture that came while it was out of the window shows once it is in.
    const QVideoFrame early = frame();
    // Has no parent and thus no window, so it has no drawn output yet. Setting the parent item
    // later does not transfer ownership: the unique_ptr still deletes it.
    auto loose = std::make_unique<KinloVideoOutput>();
    loose->videoSink()->setVideoFrame(early);
    EXPECT_EQ(loose->output(), nullptr);
    loose->setParentItem(ui().root());
    ASSERT_NE(loose->output(), nullptr);
    EXPECT_EQ(VideoOutputPool::sinkOf(loose->output())->videoFrame(), early);
}

struct ControlsCase {
    const char* name;
    bool isPlaying;
    const char* middleIcon;
};

// Found by googletest through the struct's namespace, so it must stay beside ControlsCase. Without
// it a failure would print the raw bytes of the parameter.
void PrintTo(const ControlsCase& c, std::ostream* os) { *os << c.name; }

class VideoControls : public VideoViews, public ::testing::WithParamInterface<ControlsCase> {};

TEST_P(VideoControls, ShowThePlayStateAndReportEachTap) {
    const ControlsCase& c = GetParam();
    // Each handler appends its own name, so the list records both which gestures were reported and
    // in what order.
    load(QString(R"(import QtQuick
import Kinlo
VideoPlayerControls {
    width: 390
    isPlaying: %1
    property var taps: []
    onTapPrevious: taps = taps.concat(["previous"])
    onDoubleTapPrevious: taps = taps.concat(["doublePrevious"])
    onTapPlay: taps = taps.concat(["play"])
    onTapForward: taps = taps.concat(["forward"])
})").arg(c.isPlaying ? "true" : "false"));
    QQuickItem* play = ui().findByObjectName("playButton");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(property(play, "svg").toString(), c.middleIcon);
    EXPECT_EQ(property(play, "size").toDouble(), 96);
    EXPECT_EQ(property(ui().findByObjectName("previousButton"), "size").toDouble(), 48);
    EXPECT_EQ(property(ui().root(), "implicitHeight").toDouble(), 125 + 32);
    // The theme's drop shadow: #29000000, offset (0, 3), blur 6.
    QQuickItem* shadow = ui().root()->findChild<QQuickItem*>("kinloShadow", Qt::FindDirectChildrenOnly);
    ASSERT_NE(shadow, nullptr);
    // fromRgba keeps the alpha of 0x29, whereas fromRgb would make the colour opaque.
    EXPECT_EQ(property(shadow, "shadowColor").value<QColor>(), QColor::fromRgba(0x29000000));
    EXPECT_EQ(property(shadow, "offsetX").toDouble(), 0);
    EXPECT_EQ(property(shadow, "offsetY").toDouble(), 3);
    EXPECT_EQ(property(shadow, "blur").toDouble(), 6);
    ui().screenshot(QString("video/video_player_controls_%1").arg(c.name));

    ASSERT_TRUE(ui().tapObject("playButton"));
    ASSERT_TRUE(ui().tapObject("nextButton"));
    ASSERT_TRUE(ui().tapObject("previousButton"));
    // All three taps must have arrived before the double tap begins, or the single tap on previous
    // could get mixed up with it.
    ASSERT_TRUE(ui().waitFor([&] { return property(ui().root(), "taps").toStringList().size() == 3; }));
    EXPECT_EQ(property(ui().root(), "taps").toStringList(), (QStringList{"play", "forward", "previous"}));

    // A double tap on previous is that gesture alone: neither of its taps counts as a tap of its own,
    // not even once the double-tap interval is over.
    ASSERT_TRUE(ui().doubleTap(ui().findByObjectName("previousButton")));
    ASSERT_TRUE(ui().waitFor([&] { return property(ui().root(), "taps").toStringList().size() == 4; }));
    // The condition is never true, so this waits out its full time, 800 ms for an interval of 400
    // ms. A tap reported late would add a fifth entry to the list.
    ui().waitFor([] { return false; }, std::chrono::milliseconds(2 * QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    EXPECT_EQ(property(ui().root(), "taps").toStringList(),
              (QStringList{"play", "forward", "previous", "doublePrevious"}));
}

// The case name becomes the end of the test's name and of its screenshot's, so it must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(States, VideoControls,
                         ::testing::Values(ControlsCase{"playing", true, "assets/pause_icon.svg"},
                                           ControlsCase{"paused", false, "assets/play_icon.svg"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kinlo
