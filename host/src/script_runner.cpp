#include "script_runner.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>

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

Qt::ApplicationState qtState(AppState state) {
    switch (state) {
        case AppState::active: return Qt::ApplicationActive;
        case AppState::inactive: return Qt::ApplicationInactive;
        case AppState::suspended: return Qt::ApplicationSuspended;
        case AppState::hidden: return Qt::ApplicationHidden;
    }
    return Qt::ApplicationActive;
}

QPointF toQt(Point point) { return {point.x, point.y}; }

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
    _step.setSingleShot(true);
    connect(&_step, &QTimer::timeout, this, &ScriptRunner::playNextStep);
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
    _lastPoint = QPointF(-1, -1);
    _stillPolls = 0;
    _gesture.clear();
    _gestureStep = 0;

    std::visit(Overloaded{
                   [this](const TapCommand&) { _poll.start(); },
                   [this](const DoubleTapCommand&) { _poll.start(); },
                   [this](const DragCommand&) { _poll.start(); },
                   [this](const SwipeCommand&) { _poll.start(); },
                   [this](const TapOutsideCommand&) { _poll.start(); },
                   [this](const AppStateCommand& command) { applyStates(command); },
                   // Taken before the module started.
                   [this](const TimeScaleCommand&) { done(); },
                   [this](const WindowSizeCommand&) { done(); },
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
                               self->fail(QString::fromStdString(*failure));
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
    // A gesture being played owns the command until its last step.
    if (!_gesture.empty()) return;
    std::visit(Overloaded{
                   [this](const TapCommand& tap) {
                       if (const auto point = readyPoint(tap.selector, QStringLiteral("tap"))) {
                           _poll.stop();
                           tapAt(*_window, *point);
                           done();
                       }
                   },
                   [this](const DoubleTapCommand& tap) {
                       if (const auto point = readyPoint(tap.selector, QStringLiteral("double-tap"))) {
                           const auto interval = std::chrono::milliseconds(
                               QGuiApplication::styleHints()->mouseDoubleClickInterval());
                           play(doubleTapGesture(*point, interval));
                       }
                   },
                   [this](const DragCommand& drag) {
                       std::optional<QPointF> from;
                       if (const auto* selector = std::get_if<Selector>(&drag.from)) {
                           from = readyPoint(*selector, QStringLiteral("drag"));
                       } else {
                           from = settledPoint(toQt(std::get<Point>(drag.from)), QStringLiteral("drag"));
                       }
                       if (!from) return;
                       const QPointF to =
                           drag.end == DragCommand::End::to ? toQt(drag.point) : *from + toQt(drag.point);
                       play(dragGesture(*from, to, drag.steps));
                   },
                   [this](const SwipeCommand& swipe) {
                       std::optional<QPointF> from;
                       if (swipe.over) {
                           from = readyPoint(*swipe.over, QStringLiteral("swipe"));
                       } else {
                           from = settledPoint(QRectF(QPointF(0, 0), QSizeF(_window->size())).center(),
                                               QStringLiteral("swipe"));
                       }
                       if (!from) return;
                       play(swipeGesture(*from, swipeEnd(QSizeF(_window->size()), *from, swipe.direction)));
                   },
                   [this](const TapOutsideCommand& command) { pollTapOutside(command); },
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

QQuickItem* ScriptRunner::readyItem(QQuickItem* item, const QString& what, QString& waitingFor) {
    if (item == nullptr) {
        waitingFor = QStringLiteral("%1 is not shown").arg(what);
        _stillPolls = 0;
    } else if (!item->isEnabled()) {
        waitingFor = QStringLiteral("%1 is disabled").arg(what);
        _stillPolls = 0;
    } else if (!isSettled(*item)) {
        waitingFor = QStringLiteral("%1 is in a busy view (a page transition)").arg(what);
        _stillPolls = 0;
    } else {
        const QPointF point = visibleRect(*_window, *item).center();
        _stillPolls = point == _lastPoint ? _stillPolls + 1 : 0;
        _lastPoint = point;
        if (_stillPolls >= kStillPollsBeforeTap) return item;
        waitingFor = QStringLiteral("%1 kept moving").arg(what);
    }
    return nullptr;
}

std::optional<QPointF> ScriptRunner::readyPoint(const Selector& selector, const QString& verb) {
    QString waitingFor;
    if (QQuickItem* item = readyItem(findTopmost(*_window, selector), describeQ(selector), waitingFor)) {
        return visibleRect(*_window, *item).center();
    }
    if (timedOut()) fail(QStringLiteral("cannot %1: %2 after %3 ms").arg(verb, waitingFor).arg(_timeout.count()));
    return std::nullopt;
}

std::optional<QPointF> ScriptRunner::settledPoint(QPointF point, const QString& verb) {
    if (isWindowSettled(*_window)) return point;
    if (timedOut()) {
        fail(QStringLiteral("cannot %1: the window stayed in a page transition for %2 ms").arg(verb).arg(_timeout.count()));
    }
    return std::nullopt;
}

void ScriptRunner::pollTapOutside(const TapOutsideCommand& command) {
    QString waitingFor;
    QQuickItem* content = command.content
                              ? readyItem(findTopmost(*_window, *command.content), describeQ(*command.content),
                                          waitingFor)
                              : readyItem(topDialog(*_window), QStringLiteral("a dialog"), waitingFor);
    if (content != nullptr) {
        _poll.stop();
        const auto point = pointOutside(QSizeF(_window->size()), visibleRect(*_window, *content));
        if (!point) {
            fail(QStringLiteral("cannot tap outside: the dialog covers the whole window"));
            return;
        }
        tapAt(*_window, *point);
        done();
        return;
    }
    if (timedOut()) {
        fail(QStringLiteral("cannot tap outside: %1 after %2 ms").arg(waitingFor).arg(_timeout.count()));
    }
}

void ScriptRunner::applyStates(const AppStateCommand& command) {
    for (const AppState state : command.states) {
        if (!setApplicationState(qtState(state))) {
            fail(QStringLiteral("the application did not take the state %1").arg(QString::fromUtf8(appStateName(state))));
            return;
        }
        std::cerr << "kinlo-host: application state " << appStateName(state) << std::endl;
    }
    done();
}

void ScriptRunner::play(Gesture gesture) {
    _poll.stop();
    _gesture = std::move(gesture);
    _gestureStep = 0;
    playNextStep();
}

void ScriptRunner::playNextStep() {
    if (_stopped || _gesture.empty()) return;
    if (_window == nullptr) {
        fail(QStringLiteral("the module's window is gone"));
        return;
    }
    sendPointerStep(*_window, _gesture[_gestureStep]);
    // The step may have ended the script (a tap that leaves the module).
    if (_stopped) return;
    if (++_gestureStep >= _gesture.size()) {
        _gesture.clear();
        done();
        return;
    }
    _step.start(_gesture[_gestureStep].pause);
}

void ScriptRunner::done() {
    _poll.stop();
    _step.stop();
    ++_index;
    QMetaObject::invokeMethod(this, &ScriptRunner::begin, Qt::QueuedConnection);
}

void ScriptRunner::fail(const QString& reason) {
    _poll.stop();
    _step.stop();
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
