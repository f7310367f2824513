#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <vector>

#include "script.h"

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
    void pollTap(const TapCommand& tap);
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
    // A tap waits until the target has stood still for a few polls (page transitions move it).
    QPointF _lastTapPoint{-1, -1};
    int _stillPolls = 0;
};

}  // namespace kinlo::host
