#include "first_frame_watcher.h"

#include <QQuickWindow>

#include "item_finder.h"

namespace kinlo::host {

FirstFrameWatcher::FirstFrameWatcher(QQuickWindow& window, std::optional<Selector> target, QObject* parent)
    : QObject(parent), _window(&window), _target(std::move(target)) {
    // afterAnimating runs on the UI thread after polishing and before the scene is synchronised: what
    // the items hold then is what that frame draws.
    connect(&window, &QQuickWindow::afterAnimating, this, [this] {
        if (_armed || _window == nullptr) return;
        if (!_target || findTopmost(*_window, *_target) != nullptr) _armed = true;
    });
    connect(&window, &QQuickWindow::frameSwapped, this, [this] {
        if (!_armed || _reported) return;
        _reported = true;
        emit firstFrame();
    });
    window.update();
}

}  // namespace kinlo::host
