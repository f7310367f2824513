#include "script_runner.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>

#include <iostream>

#include "item_finder.h"
#include "module_host.h"

namespace kinlo::host {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(15);
constexpr int kStillPollsBeforeTap = 3;

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

QString describeQ(const Selector& selector) { return QString::fromStdString(describe(selector)); }

}  // namespace

ScriptRunner::ScriptRunner(QQuickWindow& window, ModuleHost& module, std::vector<ScriptLine> script,
                           QString failureFolder, QObject* parent)
    : QObject(parent),
      _window(&window),
      _module(module),
      _script(std::move(script)),
      _failureFolder(std::move(failureFolder)) {
    _poll.setInterval(kPollInterval);
    connect(&_poll, &QTimer::timeout, this, &ScriptRunner::poll);
    // Delivered queued from the render thread; counting is safe however late a signal arrives.
    connect(&window, &QQuickWindow::frameSwapped, this, [this] { ++_framesSwapped; });
}

void ScriptRunner::start() { QMetaObject::invokeMethod(this, &ScriptRunner::begin, Qt::QueuedConnection); }

bool ScriptRunner::timedOut() const { return _clock.elapsed() > _timeout.count(); }

void ScriptRunner::begin() {
    if (_stopped) return;
    if (_window == nullptr) {
        fail(QStringLiteral("the module's window is gone"));
        return;
    }
    if (_index >= _script.size()) {
        _stopped = true;
        emit finished();
        return;
    }
    ++_generation;
    _clock.start();
    _timeout = kDefaultTimeout;
    _lastTapPoint = QPointF(-1, -1);
    _stillPolls = 0;

    std::visit(Overloaded{
                   [this](const TapCommand&) { _poll.start(); },
                   [this](const WaitCommand& wait) {
                       _timeout = wait.timeout.value_or(kDefaultTimeout);
                       poll();
                   },
                   [this](const WaitGoneCommand& wait) {
                       _timeout = wait.timeout.value_or(kDefaultTimeout);
                       poll();
                   },
                   [this](const ExpectNotCommand& expect) {
                       if (findTopmost(*_window, expect.selector) != nullptr) {
                           fail(QStringLiteral("%1 is shown").arg(describeQ(expect.selector)));
                       } else {
                           done();
                       }
                   },
                   [this](const ScreenshotCommand& shot) {
                       const QString path = QString::fromStdString(shot.path);
                       const QString problem = saveScreenshot(*_window, path);
                       if (!problem.isEmpty()) {
                           fail(QStringLiteral("screenshot %1: %2").arg(path, problem));
                           return;
                       }
                       std::cerr << "kinlo-host: screenshot " << shot.path << std::endl;
                       done();
                   },
                   [this](const ConfigureCommand& configure) {
                       QFile file(QString::fromStdString(configure.path));
                       if (!file.open(QIODevice::ReadOnly)) {
                           fail(QStringLiteral("cannot read the configuration %1: %2")
                                    .arg(file.fileName(), file.errorString()));
                           return;
                       }
                       const std::string json = file.readAll().toStdString();
                       _module.sendConfiguration(json, [self = QPointer(this), generation = _generation](
                                                           std::optional<std::string> failure) {
                           if (self == nullptr || self->_stopped || self->_generation != generation) return;
                           if (failure) {
                               self->fail(QStringLiteral("the module refused the configuration: %1")
                                              .arg(QString::fromStdString(*failure)));
                           } else {
                               self->done();
                           }
                       });
                       // Only the timeout is polled; the reply finishes the command.
                       _poll.start();
                   },
                   [this](const SleepFramesCommand& sleep) {
                       _frameTarget = _framesSwapped + std::uint64_t(sleep.frames);
                       // A still scene draws no frames by itself.
                       _window->update();
                       _poll.start();
                   },
                   [this](const ExitCommand&) {
                       _stopped = true;
                       emit exitRequested(0);
                   },
               },
               current().command);
}

void ScriptRunner::poll() {
    if (_stopped) return;
    if (_window == nullptr) {
        fail(QStringLiteral("the module's window is gone"));
        return;
    }
    std::visit(Overloaded{
                   [this](const TapCommand& tap) { pollTap(tap); },
                   [this](const WaitCommand& wait) {
                       if (findTopmost(*_window, wait.selector) != nullptr) {
                           done();
                       } else if (timedOut()) {
                           fail(QStringLiteral("%1 did not show within %2 ms")
                                    .arg(describeQ(wait.selector))
                                    .arg(_timeout.count()));
                       } else {
                           _poll.start();
                       }
                   },
                   [this](const WaitGoneCommand& wait) {
                       if (findTopmost(*_window, wait.selector) == nullptr) {
                           done();
                       } else if (timedOut()) {
                           fail(QStringLiteral("%1 was still shown after %2 ms")
                                    .arg(describeQ(wait.selector))
                                    .arg(_timeout.count()));
                       } else {
                           _poll.start();
                       }
                   },
                   [this](const ConfigureCommand&) {
                       if (timedOut()) {
                           fail(QStringLiteral("the module did not answer the configuration within %1 ms")
                                    .arg(_timeout.count()));
                       }
                   },
                   [this](const SleepFramesCommand&) {
                       if (_framesSwapped >= _frameTarget) {
                           done();
                       } else if (timedOut()) {
                           fail(QStringLiteral("no frame was drawn for %1 ms").arg(_timeout.count()));
                       } else {
                           _window->update();
                       }
                   },
                   [](const auto&) {},
               },
               current().command);
}

void ScriptRunner::pollTap(const TapCommand& tap) {
    QQuickItem* item = findTopmost(*_window, tap.selector);
    QString waitingFor;
    if (item == nullptr) {
        waitingFor = QStringLiteral("%1 is not shown").arg(describeQ(tap.selector));
        _stillPolls = 0;
    } else if (!item->isEnabled()) {
        waitingFor = QStringLiteral("%1 is disabled").arg(describeQ(tap.selector));
        _stillPolls = 0;
    } else if (!isSettled(*item)) {
        waitingFor = QStringLiteral("%1 is in a busy view (a page transition)").arg(describeQ(tap.selector));
        _stillPolls = 0;
    } else {
        const QPointF point = visibleRect(*_window, *item).center();
        _stillPolls = point == _lastTapPoint ? _stillPolls + 1 : 0;
        _lastTapPoint = point;
        if (_stillPolls >= kStillPollsBeforeTap) {
            _poll.stop();
            tapAt(*_window, point);
            done();
            return;
        }
        waitingFor = QStringLiteral("%1 kept moving").arg(describeQ(tap.selector));
    }
    if (timedOut()) fail(QStringLiteral("cannot tap: %1 after %2 ms").arg(waitingFor).arg(_timeout.count()));
}

void ScriptRunner::done() {
    _poll.stop();
    ++_index;
    QMetaObject::invokeMethod(this, &ScriptRunner::begin, Qt::QueuedConnection);
}

void ScriptRunner::fail(const QString& reason) {
    _poll.stop();
    _stopped = true;
    const int line = _index < _script.size() ? current().number : 0;
    std::cerr << "script: line " << line << ": " << reason.toStdString() << std::endl;
    if (_window != nullptr) {
        const QString path = _failureFolder + QStringLiteral("/failure.png");
        const QString problem = saveScreenshot(*_window, path);
        if (problem.isEmpty()) {
            std::cerr << "kinlo-host: screenshot " << path.toStdString() << std::endl;
        } else {
            std::cerr << "kinlo-host: no failure screenshot: " << problem.toStdString() << std::endl;
        }
    }
    emit exitRequested(1);
}

}  // namespace kinlo::host
