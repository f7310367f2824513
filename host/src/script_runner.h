#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "input.h"
#include "script.h"

class QQuickItem;
class QQuickWindow;

// Runs a parsed script against the module's window, one command at a time, each waiting for the UI.
namespace kinlo::host {

class ModuleHost;

class ScriptRunner : public QObject {
    Q_OBJECT

public:
    // How long a tap, a wait or a configuration reply may take when the line gives no timeout.
    static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

    ScriptRunner(QQuickWindow& window, ModuleHost& module, std::vector<ScriptLine> script, QString failureFolder,
                 QObject* parent = nullptr);

    void start();

signals:
    // "exit" ran (0), or a command failed (1) after "script: line N: <reason>" went to stderr.
    void exitRequested(int code);
    // Every command ran; the host goes on as in an interactive session.
    void finished();

private:
    void begin();
    void poll();
    // The item once a gesture may start on it: shown, enabled, in no busy view and still for a few
    // polls; else null, with what is awaited in `waitingFor`.
    QQuickItem* readyItem(QQuickItem* found, const QString& what, QString& waitingFor);
    // The centre of what shows of the selected item once it is ready; else nullopt (and a failure
    // once the command's time is up).
    std::optional<QPointF> readyPoint(const Selector& selector, const QString& verb);
    // `point` once no view of the window is in a transition; else nullopt (and a failure once the
    // command's time is up).
    std::optional<QPointF> settledPoint(QPointF point, const QString& verb);
    void pollTapOutside(const TapOutsideCommand& command);
    void applyStates(const AppStateCommand& command);
    void play(Gesture gesture);
    void playNextStep();
    void done();
    void fail(const QString& reason);
    bool timedOut() const;
    const ScriptLine& current() const { return _script[_index]; }

    QPointer<QQuickWindow> _window;
    ModuleHost& _module;
    std::vector<ScriptLine> _script;
    QString _failureFolder;
    std::size_t _index = 0;
    // Bumped per command, so a late configuration reply of an earlier command is ignored.
    std::uint64_t _generation = 0;
    bool _stopped = false;

    QTimer _poll;
    QElapsedTimer _clock;
    std::chrono::milliseconds _timeout{kDefaultTimeout};
    std::uint64_t _framesSwapped = 0;
    std::uint64_t _frameTarget = 0;
    // A gesture waits until its target has stood still for a few polls (page transitions move it).
    QPointF _lastPoint{-1, -1};
    int _stillPolls = 0;
    // The gesture being played, one step per _step timeout.
    Gesture _gesture;
    std::size_t _gestureStep = 0;
    QTimer _step;
};

}  // namespace kinlo::host
