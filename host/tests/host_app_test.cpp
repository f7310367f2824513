#include "host_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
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
                 "script: line 2: unknown command \"hover\"", {}}),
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

}  // namespace
}  // namespace kinlo::host
