#include "host_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QQuickWindow>
#include <QTimer>

#include "fake_module.h"

namespace kinlo::host {
namespace {

using testing::ensureApp;

using testing::fakeModule;

struct HostCase {
    std::string label;
    QString scene;   // QML items of the fake module's window
    QString script;  // "{dir}" stands for the test's temporary folder
    int exitCode;
    std::string stdoutHas;
    std::string stderrHas;
    QStringList files;  // made under {dir}
};

void PrintTo(const HostCase& c, std::ostream* os) { *os << c.label; }

class HostAppRun : public ::testing::TestWithParam<HostCase> {};

constexpr const char* kButton =
    "Text { id: label; y: 300; text: 'Waiting' }\n"
    "Rectangle { id: button; objectName: 'button'; x: 100; y: 100; width: 80; height: 40\n"
    "  MouseArea { anchors.fill: parent; onClicked: label.text = 'Tapped' } }\n";

// kinlo-host over the fake module, run to its exit; stdout and stderr captured.
TEST_P(HostAppRun, RunsTheScriptToItsExit) {
    const HostCase& c = GetParam();
    ensureApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = QString(c.script).replace(QStringLiteral("{dir}"), dir.path());
    QFile file(dir.filePath(QStringLiteral("walk.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();
    QFile refuse(dir.filePath(QStringLiteral("refuse.json")));
    ASSERT_TRUE(refuse.open(QIODevice::WriteOnly));
    refuse.write("refuse");
    refuse.close();

    fakeModule().scene = c.scene;
    fakeModule().configurations.clear();
    HostOptions options;
    options.scriptFile = file.fileName().toStdString();
    options.screenshotFirst = dir.filePath(QStringLiteral("first.png")).toStdString();

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int code = -1;
    {
        HostApp host(options);
        const auto early = host.start();
        // A hung script must not hang the suite.
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(99); });
        code = early ? *early : QGuiApplication::exec();
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(code, c.exitCode) << "stdout:\n" << out << "stderr:\n" << err;
    EXPECT_NE(out.find(c.stdoutHas), std::string::npos) << out;
    EXPECT_NE(err.find(c.stderrHas), std::string::npos) << err;
    for (const QString& made : c.files) {
        EXPECT_TRUE(QFile::exists(dir.filePath(made))) << made.toStdString() << " is missing; stderr:\n" << err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, HostAppRun,
    ::testing::Values(
        HostCase{"TapThenWait", kButton, "tap name:button\nwait text:Tapped 2000\nexit\n", 0, "", "", {}},
        HostCase{"TapWaitsForTheItemToShow",
                 QString(kButton) + "Text { id: late; y: 500; text: 'Go'; visible: false\n"
                                    "  MouseArea { anchors.fill: parent; onClicked: label.text = 'Tapped' } }\n"
                                    "Timer { interval: 300; running: true; onTriggered: late.visible = true }\n",
                 "tap text:Go\nwait text:Tapped 2000\nexit\n", 0, "", "", {}},
        HostCase{"TapWaitsUntilEnabled",
                 QString(kButton) + "Component.onCompleted: button.enabled = false\n"
                                    "Timer { interval: 300; running: true; onTriggered: button.enabled = true }\n",
                 "tap name:button\nwait text:Tapped 2000\nexit\n", 0, "", "", {}},
        HostCase{"TapWaitsForABusyViewToSettle",
                 "Text { id: label; y: 300; text: 'Waiting' }\n"
                 "Item { id: stack; anchors.fill: parent; property bool busy: true\n"
                 "  Rectangle { objectName: 'button'; width: 80; height: 40\n"
                 "    MouseArea { anchors.fill: parent; onClicked: if (!stack.busy) label.text = 'Tapped' } } }\n"
                 "Timer { interval: 300; running: true; onTriggered: stack.busy = false }\n",
                 "tap name:button\nwait text:Tapped 2000\nexit\n", 0, "", "", {}},
        HostCase{"LeavingPrintsTheUsageAndExitsZero",
                 "Rectangle { objectName: 'close'; width: 40; height: 40\n"
                 "  MouseArea { anchors.fill: parent; onClicked: module.leave() } }\n",
                 "tap name:close\n", 0, "receiveResult: {\"assessmentsStarted\":0}\n", "", {}},
        HostCase{"WaitTimesOut", kButton, "screenshot {dir}/shots/start.png\nwait text:Never 200\n", 1, "",
                 "script: line 2: text \"Never\" did not show within 200 ms\n",
                 {"shots/start.png", "shots/failure.png", "first.png"}},
        HostCase{"WaitGone",
                 "Text { id: busy; text: 'Loading' }\n"
                 "Timer { interval: 300; running: true; onTriggered: busy.visible = false }\n",
                 "waitgone text:Loading 2000\nexit\n", 0, "", "", {}},
        HostCase{"WaitGoneTimesOut", "Text { text: 'Loading' }",
                 "screenshot {dir}/loading.png\nwaitgone text:Loading 200\n", 1, "",
                 "script: line 2: text \"Loading\" was still shown after 200 ms", {"failure.png"}},
        HostCase{"ExpectNot", kButton, "expect-not text:Tapped\nexpect-not text:Waiting\n", 1, "",
                 "script: line 2: text \"Waiting\" is shown", {}},
        HostCase{"ConfigureRefused", kButton, "configure {dir}/refuse.json\n", 1, "",
                 "script: line 1: the module refused the configuration: error: refused", {}},
        HostCase{"ConfigureMissingFile", kButton, "configure {dir}/none.json\n", 1, "",
                 "script: line 1: cannot read the configuration", {}},
        HostCase{"SleepFramesOnAStillScene", kButton, "sleep-frames 3\nexit\n", 0, "", "", {"first.png"}},
        HostCase{"ExitStopsTheScript", kButton, "exit\nwait text:Never 100\n", 0, "", "", {}},
        HostCase{"BadScriptLine", kButton, "tap text:Go\nhover text:Go\n", 1, "",
                 "script: line 2: unknown command \"hover\"", {}},
        HostCase{"TapByAccessibleName",
                 QString(kButton) + "Item { x: 200; y: 600; width: 40; height: 40; Accessible.name: 'Close'\n"
                                    "  MouseArea { anchors.fill: parent; onClicked: label.text = 'Closed' } }\n",
                 "tap a11y:Close\nwait text:Closed 2000\nexit\n", 0, "", "", {}},
        // One click, then the double click in place of a second one.
        HostCase{"DoubleTap",
                 "Text { id: label; y: 300; property int clicks: 0; text: 'Waiting' }\n"
                 "Rectangle { objectName: 'tile'; x: 100; y: 100; width: 80; height: 40\n"
                 "  MouseArea { anchors.fill: parent; onClicked: label.clicks += 1\n"
                 "    onDoubleClicked: label.text = 'Double after ' + label.clicks } }\n",
                 "double-tap name:tile\nwait text:\"Double after 1\" 2000\nexit\n", 0, "", "", {}},
        // A slider's knob follows the drag (less the distance Qt waits before a drag starts) and stays.
        HostCase{"DragAKnob",
                 "Text { y: 300; text: area.drag.active ? 'Dragging'\n"
                 "  : knob.x >= 140 && knob.x <= 170 ? 'Knob moved' : 'Knob at ' + knob.x }\n"
                 "Rectangle { id: knob; objectName: 'knob'; x: 50; y: 100; width: 40; height: 40\n"
                 "  MouseArea { id: area; anchors.fill: parent; drag.target: knob; drag.axis: Drag.XAxis } }\n",
                 "drag name:knob by 120,0 steps 8\nwait text:Knob moved 2000\nexit\n", 0, "", "", {}},
        // A drag scrolls by about its length and no further (a fling would go on for hundreds of pixels).
        HostCase{"DragScrollsWithoutAFling",
                 "Flickable { id: list; anchors.fill: parent; contentHeight: 5000\n"
                 "  onMovementEnded: label.text = contentY >= 300 && contentY <= 400 ? 'Dragged'\n"
                 "    : 'Stopped at ' + Math.round(contentY) }\n"
                 "Text { id: label; y: 10; text: 'Still' }\n",
                 "drag point:195,700 to 195,300 steps 20\nwait text:Dragged 2000\nexit\n", 0, "", "", {}},
        HostCase{"SwipeFlings",
                 "Flickable { id: list; anchors.fill: parent; contentHeight: 20000\n"
                 "  onMovementEnded: label.text = contentY > 500 ? 'Flung' : 'Stopped at ' + contentY }\n"
                 "Text { id: label; y: 10; text: 'Still' }\n",
                 "swipe up\nwait text:Flung 5000\nexit\n", 0, "", "", {}},
        HostCase{"SwipeWaitsForABusyViewToSettle",
                 "Item { id: stack; anchors.fill: parent; property bool busy: true\n"
                 "  Flickable { anchors.fill: parent; contentHeight: 5000\n"
                 "    onMovementStarted: label.text = stack.busy ? 'Too early' : 'Moved' } }\n"
                 "Text { id: label; y: 10; text: 'Still' }\n"
                 "Timer { interval: 300; running: true; onTriggered: stack.busy = false }\n",
                 "swipe up\nwait text:Moved 3000\nexit\n", 0, "", "", {}},
        HostCase{"TapOutsideClosesThePopup",
                 "Text { id: label; y: 10; text: 'Open' }\n"
                 "Popup { objectName: 'popup'; x: 40; y: 300; width: 310; height: 200; modal: true; visible: true\n"
                 "  closePolicy: Popup.CloseOnPressOutside; onClosed: label.text = 'Closed'\n"
                 "  MouseArea { anchors.fill: parent; onClicked: label.text = 'Inside' } }\n",
                 "tap-outside\nwait text:Closed 2000\nexit\n", 0, "", "", {}},
        // A dialog route: a barrier over the page and the content, found by its accessible role.
        HostCase{"TapOutsideADialogRoute",
                 "Text { id: label; y: 10; text: 'Open' }\n"
                 "MouseArea { anchors.fill: parent; onClicked: label.text = 'Barrier' }\n"
                 "Rectangle { x: 40; y: 200; width: 310; height: 600; Accessible.role: Accessible.Dialog\n"
                 "  MouseArea { anchors.fill: parent; onClicked: label.text = 'Inside' } }\n",
                 "tap-outside\nwait text:Barrier 2000\nexit\n", 0, "", "", {}},
        // A sheet that follows a drag handler and closes past a quarter of its height.
        HostCase{"SwipeDownClosesASheet",
                 "Text { id: label; y: 10; text: 'Open' }\n"
                 "Rectangle { id: sheet; objectName: 'sheet'; y: 500; width: 390; height: 344; color: 'grey'\n"
                 "  DragHandler { target: null; xAxis.enabled: false\n"
                 "    onActiveChanged: if (!active && centroid.scenePosition.y - centroid.scenePressPosition.y > 86)\n"
                 "      label.text = 'Closed' } }\n",
                 "swipe down name:sheet\nwait text:Closed 2000\nexit\n", 0, "", "", {}},
        HostCase{"TapOutsideAnItem",
                 "Text { id: label; y: 10; text: 'Open' }\n"
                 "MouseArea { anchors.fill: parent; onClicked: label.text = 'Outside' }\n"
                 "Rectangle { objectName: 'box'; x: 40; y: 300; width: 310; height: 500\n"
                 "  MouseArea { anchors.fill: parent; onClicked: label.text = 'Inside' } }\n",
                 "tap-outside name:box\nwait text:Outside 2000\nexit\n", 0, "", "", {}},
        // Qt.application.state follows: inactive (2), suspended (0), active (4).
        HostCase{"BackgroundAndBack",
                 "Text { id: label; y: 10; property string seen: ''\n"
                 "  text: seen.endsWith(' 2 0 4') ? 'Went 2 0 4' : 'States' + seen }\n"
                 "Connections { target: Qt.application\n"
                 "  function onStateChanged() { label.seen += ' ' + Qt.application.state } }\n",
                 "background\nforeground\nwait text:\"Went 2 0 4\" 2000\nexit\n", 0, "",
                 "kinlo-host: application state suspended", {}}),
    [](const auto& info) { return info.param.label; });

TEST(HostApp, ConfigureSendsTheFileAsIs) {
    ensureApp();
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("second.json")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"({"startingPage": "directory"})");
    config.close();
    QFile script(dir.filePath(QStringLiteral("walk.txt")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("configure " + config.fileName() + "\nexit\n").toUtf8());
    script.close();

    fakeModule().scene = kButton;
    fakeModule().configurations.clear();
    HostOptions options;
    options.scriptFile = script.fileName().toStdString();
    options.backendUrl = "http://127.0.0.1:4321";
    int code = -1;
    {
        HostApp host(options);
        ASSERT_FALSE(host.start().has_value());
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(99); });
        code = QGuiApplication::exec();
    }
    EXPECT_EQ(code, 0);
    ASSERT_EQ(fakeModule().configurations.size(), 2u);
    EXPECT_EQ(fakeModule().configurations[0], demoConfiguration("http://127.0.0.1:4321"));
    EXPECT_EQ(fakeModule().configurations[1], R"({"startingPage": "directory"})");
}

// A configuration file that is not UTF-8 cannot go over the channel: the host says so and the module
// runs on without it, as it does after a refusal.
TEST(HostApp, ConfigurationThatIsNotUtf8IsReportedAndTheModuleRunsOn) {
    ensureApp();
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("latin1.json")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("{\"apiKey\": \"caf\xe9\"}");
    config.close();

    fakeModule().scene = kButton;
    fakeModule().configurations.clear();
    HostOptions options;
    options.configFile = config.fileName().toStdString();
    ::testing::internal::CaptureStderr();
    int code = -1;
    bool windowShown = false;
    {
        HostApp host(options);
        ASSERT_FALSE(host.start().has_value());
        // The module's window shows however long a loaded machine takes; a hung start fails with 99.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, qApp, [&] {
            windowShown = fakeModule().window != nullptr && fakeModule().window->isVisible();
            if (windowShown) QCoreApplication::exit(42);
        });
        poll.start(10);
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(99); });
        code = QGuiApplication::exec();
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 42) << err;
    EXPECT_TRUE(windowShown);
    EXPECT_NE(err.find("kinlo-host: the configuration cannot be sent: "), std::string::npos) << err;
    EXPECT_TRUE(fakeModule().configurations.empty());
}

}  // namespace
}  // namespace kinlo::host
