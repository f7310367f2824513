#include "host_app.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QQuickWindow>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "first_frame_watcher.h"
#include "input.h"
#include "item_finder.h"
#include "module_host.h"
#include "process_clock.h"
#include "scene_graph_marks.h"
#include "script_runner.h"
#include "startup_phases.h"

namespace kinlo::host {

namespace {

constexpr int kWidth = 390;
constexpr int kHeight = 844;
constexpr const char* kHeadlessScreenshot = "kinlo-host-first-page.png";

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

HostApp::HostApp(HostOptions options, QObject* parent)
    : QObject(parent), _options(std::move(options)), _module(std::make_unique<ModuleHost>(std::cout, std::cerr)) {
    connect(_module.get(), &ModuleHost::leaveRequested, this, [this] { exitWith(0); });
}

HostApp::~HostApp() { _module->stop(); }

std::optional<int> HostApp::start() {
    if (_options.scriptFile) {
        const auto text = readFile(*_options.scriptFile);
        if (!text) {
            std::cerr << "kinlo-host: cannot read the script " << *_options.scriptFile << std::endl;
            return 1;
        }
        try {
            _script = parseScript(*text);
        } catch (const ScriptError& error) {
            std::cerr << "script: line " << error.line() << ": " << error.reason() << std::endl;
            return 1;
        }
    }
    std::string configuration;
    if (_options.configFile) {
        const auto text = readFile(*_options.configFile);
        if (!text) {
            std::cerr << "kinlo-host: cannot read the configuration " << *_options.configFile << std::endl;
            return 1;
        }
        configuration = *text;
    } else {
        configuration = demoConfiguration(_options.backendUrl);
    }

    // The command line wins over the script's own time-scale line.
    const std::optional<double> timeScale = _options.timeScale ? _options.timeScale : scriptTimeScale(_script);
    std::optional<std::string> fontDir = _options.fontDir;
    if (!fontDir && !qEnvironmentVariableIsEmpty("KINLO_FONT_DIR")) fontDir = qEnvironmentVariable("KINLO_FONT_DIR").toStdString();
    if (const std::string problem = _module->start(_options.cacheDir, timeScale, fontDir); !problem.empty()) {
        std::cerr << "kinlo-host: " << problem << std::endl;
        return 1;
    }
    _window = _module->window();
    if (_window == nullptr) {
        std::cerr << "kinlo-host: the module has no Qt Quick window" << std::endl;
        return 1;
    }
    const auto size = scriptWindowSize(_script);
    _window->resize(size ? size->width : kWidth, size ? size->height : kHeight);
    _window->show();
    startup::mark("window_shown");

    if (_options.exitAfterFirstFrame) {
        markSceneGraphPhases(*_window);
        // Timed from process start, so the configuration's arrival plays no part.
        auto* watcher = new FirstFrameWatcher(*_window, _options.firstFrameOf, this);
        connect(watcher, &FirstFrameWatcher::firstFrame, this, [this] {
            const double ms = millisecondsSinceProcessStart();
            startup::mark("first_frame");
            std::printf("%sfirst-frame-ms: %.2f\n", startupPhaseLines().c_str(), ms);
            std::fflush(stdout);
            exitWith(0);
        });
    }
    _module->sendConfiguration(configuration, [this](std::optional<std::string> failure) {
        configurationApplied(failure);
    });
    startup::mark("configuration_sent");
    return std::nullopt;
}

void HostApp::configurationApplied(const std::optional<std::string>& failure) {
    if (_exiting) return;
    if (failure) {
        std::cerr << "kinlo-host: " << *failure << std::endl;
        // A script written for a configuration means nothing without it.
        if (_options.scriptFile) {
            exitWith(1);
            return;
        }
    }
    watchFirstPage();
    if (_options.scriptFile) {
        // A walk starts with the module in front, as on a phone; without a window manager (Xvfb) no
        // window ever gets the focus that would make Qt say so.
        if (!setApplicationState(Qt::ApplicationActive)) {
            std::cerr << "kinlo-host: the application did not become active" << std::endl;
        }
        const QString folder = QString::fromStdString(failureScreenshotFolder(_script));
        auto* runner = new ScriptRunner(*_window, *_module, _script, folder, this);
        connect(runner, &ScriptRunner::exitRequested, this, &HostApp::exitWith);
        runner->start();
    }
}

void HostApp::watchFirstPage() {
    std::optional<std::string> path = _options.screenshotFirst;
    if (!path && _options.headless) path = kHeadlessScreenshot;
    if (!path) return;
    auto* watcher = new FirstFrameWatcher(*_window, _options.firstFrameOf, this);
    connect(watcher, &FirstFrameWatcher::firstFrame, this, [this, path = QString::fromStdString(*path)] {
        if (_exiting || _window == nullptr) return;
        const QString problem = saveScreenshot(*_window, path);
        if (problem.isEmpty()) {
            std::cerr << "kinlo-host: screenshot " << QFileInfo(path).absoluteFilePath().toStdString() << std::endl;
        } else {
            std::cerr << "kinlo-host: first-page screenshot failed: " << problem.toStdString() << std::endl;
        }
    });
}

void HostApp::exitWith(int code) {
    if (_exiting) return;
    _exiting = true;
    // Queued: calls the module posted before asking to leave (its usage record) are handled first.
    QMetaObject::invokeMethod(qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

}  // namespace kinlo::host
