#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

#include "script.h"

class QQuickWindow;

// Reports, once, the first frame drawn after arming that shows `target` (any frame when none).
namespace kinlo::host {

class FirstFrameWatcher : public QObject {
    Q_OBJECT

public:
    FirstFrameWatcher(QQuickWindow& window, std::optional<Selector> target, QObject* parent = nullptr);

signals:
    void firstFrame();

private:
    QPointer<QQuickWindow> _window;
    std::optional<Selector> _target;
    // Set when a frame about to be synchronised shows the target; the next swap is that frame.
    bool _armed = false;
    // frameSwapped arrives queued, possibly more than once after we are done: report only once.
    bool _reported = false;
};

}  // namespace kinlo::host
