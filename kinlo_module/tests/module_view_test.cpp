// The module through its C API, as a host drives it: configuration in, pages on screen, usage out.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QQmlComponent>
#include <QVideoSink>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kinlo_runtime/channel/method_codec.h"
#include "kinlo_module.h"
#include "kinlo_components/navigation/ui/engine_services.h"
#include "kinlo_components/navigation/ui/navigator.h"
#include "kinlo_components/services/platform_services.h"
#include "module_runtime.h"
#include "kinlo_components/theme/ui/theme_model.h"
#include "media_server.h"
#include "test_clips.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)
Q_IMPORT_QML_PLUGIN(KinloModulePlugin)

namespace {

// The host's application object; the module draws through Mesa's OpenGL, as on a device.
void ensureApp() {
    if (QGuiApplication::instance()) return;
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    static int argc = 1;
    static char name[] = "kinlo_module_view_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

// What the host received from the module.
struct HostSide {
    std::vector<kinlo::MethodCall> calls;
    int leaves = 0;
    // What the host does inside its handling of a call, and inside its leave callback.
    std::function<void()> duringCall;
    std::function<void()> duringLeave;
};
HostSide host;

void callHost(const char*, const uint8_t* bytes, size_t length, kinlo_reply_fn reply, void* replyContext, void*) {
    host.calls.push_back(kinlo::decodeMethodCall({bytes, length}));
    if (host.duringCall) host.duringCall();
    const auto ok = kinlo::encodeSuccessEnvelope({});
    reply(ok.data(), ok.size(), replyContext);
}
void leave(void*) {
    ++host.leaves;
    if (host.duringLeave) host.duringLeave();
}

// The fonts of the build; a host passes its folder explicitly.
const QByteArray& fontDir() {
    static const QByteArray dir = qEnvironmentVariableIsEmpty("KINLO_FONT_DIR") ? QByteArray(KINLO_TEST_FONT_DIR)
                                                                               : qgetenv("KINLO_FONT_DIR");
    return dir;
}

kinlo::MethodEnvelope configure(const std::string& json) {
    const auto call = kinlo::encodeMethodCall({"getResult", kinlo::EncodableValue(json)});
    kinlo::MethodEnvelope envelope;
    kinlo_module_invoke(
        kinlo_module_channel_name(), call.data(), call.size(),
        [](const uint8_t* bytes, size_t length, void* context) {
            *static_cast<kinlo::MethodEnvelope*>(context) = kinlo::decodeEnvelope({bytes, length});
        },
        &envelope);
    return envelope;
}

class Module : public ::testing::Test {
protected:
    void SetUp() override { startModule(); }
    void TearDown() override { kinlo_module_stop(); }

    void startModule() {
        ensureApp();
        host = {};
        kinlo_host_callbacks callbacks{callHost, leave, nullptr};
        kinlo_module_options options{nullptr, 0, fontDir().constData(), 0};
        ASSERT_EQ(kinlo_module_start(&callbacks, &options), 0);
        window = static_cast<QQuickWindow*>(kinlo_module_window());
        ASSERT_NE(window, nullptr);
    }

    QQuickItem* stack() const { return window->findChild<QQuickItem*>("pageStack"); }
    // The page on top of the stack, once its transition settled.
    QQuickItem* currentPage() const {
        auto* s = stack();
        return s ? s->property("currentItem").value<QQuickItem*>() : nullptr;
    }
    bool waitForPage(const QString& routeName) {
        const bool shown = waitFor([&] {
            auto* page = currentPage();
            return page && page->objectName() == routeName && !stack()->property("busy").toBool();
        });
        if (!shown) {
            auto* page = currentPage();
            ADD_FAILURE() << "expected page " << routeName.toStdString() << ", the stack shows "
                          << (page ? page->objectName().toStdString() + " (" + page->metaObject()->className() + ")"
                                   : std::string("nothing"))
                          << ", depth " << (stack() ? stack()->property("depth").toInt() : -1);
        }
        return shown;
    }
    bool waitFor(const std::function<bool()>& condition) {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }
    QQuickItem* findVisible(QQuickItem* item, const std::function<bool(QQuickItem*)>& match) const {
        if (!item || !item->isVisible()) return nullptr;
        if (match(item)) return item;
        for (QQuickItem* child : item->childItems())
            if (auto* found = findVisible(child, match)) return found;
        return nullptr;
    }
    void tap(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    }

    // The route names of the module's page stack, first page first.
    std::vector<std::string> routeNames() const {
        std::vector<std::string> names;
        for (const auto& entry : kinlo::providedByEngine<kinlo::Navigator>(qmlEngine(window))->stack().entries())
            names.push_back(entry.route.name);
        return names;
    }

    // The theme the module handed to its engine.
    kinlo::ThemeModel* theme() const { return kinlo::providedByEngine<kinlo::ThemeModel>(qmlEngine(window)); }

    QQuickWindow* window = nullptr;
};

TEST(ModuleFonts, TheGivenFolderOrOneNextToTheExecutableNeverTheSourceTree) {
    ensureApp();
    EXPECT_EQ(kinlo::moduleFontDirectory("/opt/host/fonts"), "/opt/host/fonts");
    EXPECT_EQ(kinlo::moduleFontDirectory(nullptr), QCoreApplication::applicationDirPath() + "/fonts");
}

TEST(ModuleCache, ModulesOfOneProcessOnOneFolderShareOneFileCache) {
    ensureApp();
    QTemporaryDir shared;
    QTemporaryDir elsewhere;
    const QByteArray sharedPath = shared.path().toUtf8();
    const QByteArray elsewherePath = elsewhere.path().toUtf8();
    const kinlo_host_callbacks callbacks{callHost, leave, nullptr};
    auto start = [&](const QByteArray& folder) {
        auto runtime = std::make_unique<kinlo::ModuleRuntime>(
            callbacks, kinlo_module_options{folder.constData(), 1, fontDir().constData(), 0});
        runtime->start();
        return runtime;
    };
    auto fileCacheOf = [](kinlo::ModuleRuntime& runtime) {
        return runtime.container().read(kinlo::platformServicesProvider).fileCache;
    };
    auto first = start(sharedPath);
    auto second = start(sharedPath);
    auto third = start(elsewherePath);
    EXPECT_EQ(fileCacheOf(*first), fileCacheOf(*second));
    EXPECT_NE(fileCacheOf(*first), fileCacheOf(*third));
}

TEST_F(Module, LoadsTheFontsOfTheGivenFolder) {
    EXPECT_TRUE(QFontDatabase::families().contains("Montserrat")) << fontDir().constData();
}

TEST_F(Module, ShowsTheDirectoryBeforeAnyConfiguration) {
    EXPECT_TRUE(waitForPage("directory"));
    EXPECT_EQ(window->title(), "KINLO SDK Module");
    EXPECT_EQ(qmlEngine(window)->uiLanguage(), "en-US");
}

// A new starting page discards every page and shows only itself; the same starting page, with a new
// colour or a new id, keeps every page as it is.
TEST_F(Module, ANewStartingPageResetsTheStackAndAColourKeepsIt) {
    ASSERT_TRUE(configure(R"({"startingPage": "movement-health-dashboard", "primaryColor": "#3E66B9"})").success);
    ASSERT_TRUE(waitForPage("movement-health-dashboard"));
    QQuickItem* dashboard = currentPage();
    tap(findVisible(dashboard, [](QQuickItem* i) { return i->objectName() == "dashboardTile_minis"; }));
    ASSERT_TRUE(waitForPage("minis"));
    QQuickItem* sessions = currentPage();
    ASSERT_EQ(routeNames(), (std::vector<std::string>{"movement-health-dashboard", "minis"}));

    ASSERT_TRUE(configure(R"({"startingPage": "movement-health-dashboard", "primaryColor": "#FF0000"})").success);
    waitFor([&] { return theme()->primaryColor() == QColor(0xFF, 0, 0); });
    EXPECT_EQ(theme()->primaryColor(), QColor(0xFF, 0, 0));
    EXPECT_EQ(routeNames(), (std::vector<std::string>{"movement-health-dashboard", "minis"}));
    EXPECT_EQ(stack()->property("depth").toInt(), 2);
    EXPECT_EQ(currentPage(), sessions) << "the same starting page restyles in place";

    ASSERT_TRUE(configure(R"({"startingPage": "assessment"})").success);
    EXPECT_TRUE(waitForPage("empty-keys"));
    EXPECT_EQ(routeNames(), std::vector<std::string>{"empty-keys"});
    EXPECT_EQ(stack()->property("depth").toInt(), 1);
    EXPECT_TRUE(waitFor([&] {
        return findVisible(window->contentItem(), [](QQuickItem* i) {
                   return i->property("text").toString() == "apiKey & userId params are required";
               }) != nullptr;
    }));
}

TEST_F(Module, TheSameStartingPageWithANewIdKeepsThePage) {
    ASSERT_TRUE(configure(R"({"startingPage": "assessment", "assessmentId": 12})").success);
    ASSERT_TRUE(waitForPage("assessment"));
    QQuickItem* assessment = currentPage();
    EXPECT_EQ(assessment->property("assessmentId").toInt(), 12);

    // The colour shows when the new message has reached the root view; a reset would be immediate.
    ASSERT_TRUE(configure(R"({"startingPage": "assessment", "assessmentId": 13, "primaryColor": "#FF0000"})").success);
    ASSERT_TRUE(waitFor([&] { return theme()->primaryColor() == QColor(0xFF, 0, 0); }));
    QTest::qWait(100);
    EXPECT_EQ(routeNames(), std::vector<std::string>{"assessment"});
    EXPECT_EQ(stack()->property("depth").toInt(), 1);
    EXPECT_EQ(currentPage(), assessment);
    EXPECT_EQ(currentPage()->property("assessmentId").toInt(), 12);
}

TEST_F(Module, AnInvalidPrimaryColourKeepsTheDefaultAndTheModuleRunning) {
    ASSERT_TRUE(configure(R"({"startingPage": "movement-health-dashboard", "primaryColor": "not a colour"})").success);
    ASSERT_TRUE(waitForPage("movement-health-dashboard"));
    EXPECT_EQ(theme()->primaryColor(), QColor(0x3E, 0x66, 0xB9));
}

TEST_F(Module, CloseOnTheFirstPageSendsTheUsageAndLeaves) {
    ASSERT_TRUE(configure(R"({"startingPage": "movement-health-dashboard"})").success);
    ASSERT_TRUE(waitForPage("movement-health-dashboard"));
    // The dashboard's close button is the module's way out from its first page.
    tap(findVisible(currentPage(), [](QQuickItem* i) { return i->objectName() == "customCloseButton"; }));
    ASSERT_TRUE(waitFor([] { return host.leaves == 1; }));
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].method, "receiveResult");
    EXPECT_EQ(std::get<std::string>(host.calls[0].argument.variant()),
              R"({"assessmentsStarted":0,"assessmentsSubmitted":0,"exercisesViewed":0,"workoutsStarted":0,"workoutsCompleted":0})");
}

// A host that leaves again from inside its "receiveResult" handler, or its leave callback, while
// the close button's leave is under way: that is the same leave.
TEST_F(Module, CloseWithAHostThatLeavesAgainFromItsCallbacksLeavesOnce) {
    ASSERT_TRUE(configure(R"({"startingPage": "movement-health-dashboard"})").success);
    ASSERT_TRUE(waitForPage("movement-health-dashboard"));
    host.duringCall = [] { EXPECT_EQ(kinlo_module_leave(), 0); };
    host.duringLeave = [] { EXPECT_EQ(kinlo_module_leave(), 0); };
    tap(findVisible(currentPage(), [](QQuickItem* i) { return i->objectName() == "customCloseButton"; }));
    ASSERT_TRUE(waitFor([] { return host.leaves == 1; }));
    QTest::qWait(100);
    EXPECT_EQ(host.leaves, 1);
    EXPECT_EQ(host.calls.size(), 1u);
}

// A Qt host that stops the module from its leave callback (a close tap in the host's own loop):
// the stop waits for the module to unwind, then is done on the next turn.
TEST_F(Module, StopFromTheLeaveCallbackOfACloseTapStopsOnTheNextTurn) {
    ASSERT_TRUE(configure(R"({"startingPage": "movement-health-dashboard"})").success);
    ASSERT_TRUE(waitForPage("movement-health-dashboard"));
    int status = -100;
    host.duringLeave = [&] { status = kinlo_module_stop(); };
    tap(findVisible(currentPage(), [](QQuickItem* i) { return i->objectName() == "customCloseButton"; }));
    ASSERT_TRUE(waitFor([] { return host.leaves == 1; }));
    EXPECT_EQ(status, KINLO_MODULE_STOP_DEFERRED);
    EXPECT_TRUE(waitFor([] { return kinlo_module_window() == nullptr; }));
    EXPECT_EQ(kinlo_module_process_events(0), KINLO_MODULE_NOT_STARTED);
    // Stopped for good: it starts again.
    startModule();
}

// Started by the test itself, after it looked at the host's application.
class ModuleStartedLater : public Module {
protected:
    void SetUp() override { ensureApp(); }
};

// A host's own application keeps its font database; the module's fonts are gone after stop.
TEST_F(ModuleStartedLater, StopTakesTheModulesFontsOutOfTheHostsDatabase) {
    const QStringList before = QFontDatabase::families();
    if (before.contains("Montserrat")) GTEST_SKIP() << "the system has Montserrat of its own";
    startModule();
    ASSERT_TRUE(QFontDatabase::families().contains("Montserrat"));
    kinlo_module_stop();
    EXPECT_EQ(QFontDatabase::families().join(", ").toStdString(), before.join(", ").toStdString());
}

TEST(ModuleThreads, StartOnAnotherThreadThanTheHostsApplicationIsRefused) {
    ensureApp();
    int status = -100;
    std::thread([&] {
        kinlo_host_callbacks callbacks{callHost, leave, nullptr};
        kinlo_module_options options{nullptr, 0, fontDir().constData(), 0};
        status = kinlo_module_start(&callbacks, &options);
    }).join();
    EXPECT_EQ(status, KINLO_MODULE_WRONG_THREAD);
    EXPECT_EQ(kinlo_module_window(), nullptr);
    EXPECT_EQ(kinlo_module_process_events(0), KINLO_MODULE_NOT_STARTED);
}

// The names a screen reader is offered in the window now (shown nodes only), in reading order.
void readableNames(QAccessibleInterface* node, QStringList& names) {
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (child == nullptr || child->state().invisible) continue;
        names << child->text(QAccessible::Name);
        readableNames(child, names);
    }
}

QStringList readableNames(QQuickWindow* window) {
    QStringList found;
    // No node for the window at all: a reader finds nothing.
    if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(window)) readableNames(node, found);
    return found;
}

// While a dialog route is open a reader finds only the dialog; the page comes back when it closes.
TEST_F(Module, AnOpenDialogHidesThePageFromAScreenReader) {
    ASSERT_TRUE(configure(R"({"startingPage": "movement-health-dashboard"})").success);
    ASSERT_TRUE(waitForPage("movement-health-dashboard"));
    const auto names = [&] { return readableNames(window); };
    ASSERT_TRUE(waitFor([&] { return names().contains("kinlo Health Score"); })) << names().join(", ").toStdString();

    auto* navigator = kinlo::providedByEngine<kinlo::Navigator>(qmlEngine(window));
    ASSERT_NE(navigator, nullptr);
    navigator->show("alert-dialog", {{"title", "Leave now?"}, {"content", "Nothing is lost."},
                                        {"confirmText", "Stay"}, {"cancelText", "Leave"}});
    ASSERT_TRUE(waitFor([&] { return names().contains("Leave now?"); })) << names().join(", ").toStdString();
    const QStringList withDialog = names();
    EXPECT_EQ(withDialog, (QStringList{"", "", "Close", "Leave now?", "Nothing is lost.", "Stay", "Leave"}))
        << withDialog.join(", ").toStdString();

    navigator->popWith(false);
    EXPECT_TRUE(waitFor([&] {
        // The closed dialog is destroyed later, which processEvents alone never runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return names().contains("kinlo Health Score") && !names().contains("Leave now?");
    }))
        << names().join(", ").toStdString();
}

// A host opens the module, the user leaves, the host stops it and opens it again later, in one
// process: keeping its application, or with a new one each time (Qt forgets accessibility factories
// and fonts with the application that had them).
class ModuleRestart : public Module, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {}
};

// While it lives the X server has a client, so it does not reset between two applications.
class XServerKeptUp {
public:
    XServerKeptUp() {
        if (QGuiApplication::platformName() == "xcb") _connection = xcb_connect(nullptr, nullptr);
    }
    ~XServerKeptUp() {
        if (_connection != nullptr) xcb_disconnect(_connection);
    }
    XServerKeptUp(const XServerKeptUp&) = delete;
    XServerKeptUp& operator=(const XServerKeptUp&) = delete;

private:
    xcb_connection_t* _connection = nullptr;
};

TEST_P(ModuleRestart, StartsLeavesAndStartsAgainThreeTimes) {
    const bool newApplication = GetParam();
    ensureApp();
    const XServerKeptUp server;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("start " + std::to_string(round));
        if (newApplication) {
            delete QGuiApplication::instance();
            ensureApp();
        }
        startModule();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(QFontDatabase::families().contains("Montserrat"));
        ASSERT_TRUE(configure(R"({"startingPage": "movement-health-dashboard"})").success);
        ASSERT_TRUE(waitForPage("movement-health-dashboard"));
        ASSERT_TRUE(waitFor([&] { return readableNames(window).contains("kinlo Health Score"); }))
            << readableNames(window).join(", ").toStdString();

        // A reader still finds only the dialog while one is open.
        auto* navigator = kinlo::providedByEngine<kinlo::Navigator>(qmlEngine(window));
        ASSERT_NE(navigator, nullptr);
        navigator->show("alert-dialog", {{"title", "Leave now?"}, {"content", "Nothing is lost."},
                                            {"confirmText", "Stay"}, {"cancelText", "Leave"}});
        ASSERT_TRUE(waitFor([&] { return readableNames(window).contains("Leave now?"); }));
        EXPECT_FALSE(readableNames(window).contains("kinlo Health Score")) << readableNames(window).join(", ").toStdString();
        navigator->popWith(false);
        ASSERT_TRUE(waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !readableNames(window).contains("Leave now?");
        }));

        tap(findVisible(currentPage(), [](QQuickItem* i) { return i->objectName() == "customCloseButton"; }));
        ASSERT_TRUE(waitFor([] { return host.leaves == 1; }));
        ASSERT_EQ(host.calls.size(), 1u);
        EXPECT_EQ(host.calls[0].method, "receiveResult");
        kinlo_module_stop();
        EXPECT_EQ(kinlo_module_window(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ModuleRestart, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "NewApplicationEachTime" : "SameApplication"; });


// A host without Qt: the module creates the application, the host drives it with
// kinlo_module_process_events or hands it the loop with kinlo_module_run, and the application goes
// with the module.
class ModuleWithoutHostApplication : public Module {
protected:
    void SetUp() override {
        ensureApp();
        _server = std::make_unique<XServerKeptUp>();
        delete QGuiApplication::instance();
        ASSERT_EQ(QCoreApplication::instance(), nullptr);
    }
    void TearDown() override { kinlo_module_stop(); }

    void startOwned() {
        host = {};
        kinlo_host_callbacks callbacks{callHost, leave, nullptr};
        kinlo_module_options options{nullptr, 0, fontDir().constData(), 0};
        ASSERT_EQ(kinlo_module_start(&callbacks, &options), 0);
        ASSERT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
        window = static_cast<QQuickWindow*>(kinlo_module_window());
        ASSERT_NE(window, nullptr);
    }

    void expectUsageSentOnce() {
        EXPECT_EQ(host.leaves, 1);
        ASSERT_EQ(host.calls.size(), 1u);
        EXPECT_EQ(host.calls[0].method, "receiveResult");
        EXPECT_EQ(std::get<std::string>(host.calls[0].argument.variant()),
                  R"({"assessmentsStarted":0,"assessmentsSubmitted":0,"exercisesViewed":0,"workoutsStarted":0,"workoutsCompleted":0})");
    }

private:
    std::unique_ptr<XServerKeptUp> _server;
};

TEST_F(ModuleWithoutHostApplication, ProcessEventsShowsTheDashboardAndReportsTheLeaveOnce) {
    startOwned();
    ASSERT_TRUE(configure(R"({"startingPage": "movement-health-dashboard"})").success);
    QElapsedTimer timer;
    timer.start();
    auto shown = [&] {
        auto* page = currentPage();
        return page && page->objectName() == "movement-health-dashboard" && !stack()->property("busy").toBool();
    };
    while (!shown() && timer.elapsed() < 5000) ASSERT_EQ(kinlo_module_process_events(20), 0);
    ASSERT_TRUE(shown());

    kinlo_module_leave();
    EXPECT_EQ(kinlo_module_process_events(0), 1);
    expectUsageSentOnce();
    EXPECT_EQ(kinlo_module_process_events(0), 0);

    kinlo_module_stop();
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST_F(ModuleWithoutHostApplication, RunReturnsOnceTheUserClosesTheModule) {
    startOwned();
    ASSERT_TRUE(configure(R"({"startingPage": "movement-health-dashboard"})").success);
    QTimer::singleShot(0, window, [this] {
        if (waitForPage("movement-health-dashboard"))
            tap(findVisible(currentPage(), [](QQuickItem* i) { return i->objectName() == "customCloseButton"; }));
    });
    // A run that never returns fails here instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(15000);
    EXPECT_EQ(kinlo_module_run(), 0);
    expectUsageSentOnce();
}

// With no loop of the host's, run is the application's loop: closing the module's window (the
// last one) or quitting ends it too, with 1.
TEST_F(ModuleWithoutHostApplication, RunReturnsOneWhenTheWindowIsClosedOrTheApplicationQuits) {
    const std::pair<const char*, std::function<void(QQuickWindow*)>> endings[] = {
        {"window closed", [](QQuickWindow* w) { w->close(); }},
        {"quit", [](QQuickWindow*) { QCoreApplication::quit(); }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        startOwned();
        bool hung = false;
        int status = -100;
        {
            QTimer::singleShot(300, window, [&, end = end] { end(window); });
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [&] {
                hung = true;
                QCoreApplication::exit(2);
            });
            guard.start(15000);
            status = kinlo_module_run();
        }
        EXPECT_EQ(status, 1);
        EXPECT_FALSE(hung) << "run did not return";
        EXPECT_EQ(host.leaves, 0);
        kinlo_module_stop();
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
    }
}

TEST_F(ModuleWithoutHostApplication, RefusesToStartInAnApplicationWithoutGui) {
    int argc = 1;
    char name[] = "core_only";
    char* argv[] = {name, nullptr};
    QCoreApplication core(argc, argv);
    kinlo_host_callbacks callbacks{callHost, leave, nullptr};
    kinlo_module_options options{nullptr, 0, fontDir().constData(), 0};
    EXPECT_EQ(kinlo_module_start(&callbacks, &options), 2);
    EXPECT_EQ(kinlo_module_window(), nullptr);
    EXPECT_EQ(QCoreApplication::instance(), &core);
}

// A module that made its own application, stopped (the application went with it) and started
// again with a new one plays videos the second time too: nothing of the first application's video
// machinery is waited on by the second.
TEST_F(ModuleWithoutHostApplication, PlaysAVideoAfterARestartWithANewApplication) {
    const std::string clip = kinlo::makeClip(false);
    kinlo::MediaServer server(QFileInfo(QString::fromStdString(clip)).absolutePath().toStdString());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("start " + std::to_string(round));
        startOwned();
        QQmlComponent component(qmlEngine(window));
        component.setData(QByteArray("import Kinlo\nCachedVideoPlayerWidget { width: 320; height: 240; url: \"") +
                              server.url("/files/silent.mp4").c_str() + "\" }",
                          QUrl());
        std::unique_ptr<QObject> widget(component.create());
        ASSERT_NE(widget, nullptr) << component.errorString().toStdString();
        auto* item = qobject_cast<QQuickItem*>(widget.get());
        item->setParentItem(window->contentItem());
        const auto pictureShown = [&] {
            auto* output = item->findChild<QQuickItem*>("videoOutput");
            auto* sink = output ? output->property("videoSink").value<QVideoSink*>() : nullptr;
            return sink != nullptr && sink->videoFrame().isValid();
        };
        QElapsedTimer timer;
        timer.start();
        while (!pictureShown() && timer.elapsed() < 10000) ASSERT_EQ(kinlo_module_process_events(20), 0);
        EXPECT_TRUE(pictureShown()) << "the video's first frame never reached its view";
        widget.reset();
        kinlo_module_stop();
        ASSERT_EQ(QCoreApplication::instance(), nullptr);
    }
}

// A module stopped while an animation of its views runs, and started again with a new
// application, animates the second time too: the first application's animation timers are not
// left behind for the second to read.
TEST_F(ModuleWithoutHostApplication, AnimatesAfterARestartThatStoppedARunningAnimation) {
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("start " + std::to_string(round));
        startOwned();
        QQmlComponent component(qmlEngine(window));
        component.setData("import QtQuick\nItem { NumberAnimation on x { from: 0; to: 100; duration: 10000; "
                          "loops: Animation.Infinite } }",
                          QUrl());
        std::unique_ptr<QObject> spinner(component.create());
        ASSERT_NE(spinner, nullptr) << component.errorString().toStdString();
        auto* item = qobject_cast<QQuickItem*>(spinner.get());
        item->setParentItem(window->contentItem());
        QElapsedTimer timer;
        timer.start();
        while (item->x() == 0 && timer.elapsed() < 5000) ASSERT_EQ(kinlo_module_process_events(20), 0);
        EXPECT_GT(item->x(), 0) << "the animation never ticked";
        // The animation still runs when its item goes, just before the stop.
        spinner.reset();
        kinlo_module_stop();
        ASSERT_EQ(QCoreApplication::instance(), nullptr);
    }
}

TEST(ModuleLoop, RunAndProcessEventsRefuseAModuleNotStarted) {
    EXPECT_EQ(kinlo_module_run(), -1);
    EXPECT_EQ(kinlo_module_process_events(0), -1);
}

}  // namespace
