#include "scene_graph_marks.h"

#include <QQuickWindow>

#include <atomic>
#include <memory>

#include "kinlo_runtime/startup_timeline.h"

namespace kinlo::host {

namespace {

// Connects `signal` of `window` to a mark of `phase` made the first time it is emitted, on the
// thread that emits it.
template <typename Signal>
void markFirst(QQuickWindow& window, Signal signal, const char* phase) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(
        &window, signal, &window,
        [done, phase] {
            if (!done->exchange(true)) startup::mark(phase);
        },
        Qt::DirectConnection);
}

}  // namespace

void markSceneGraphPhases(QQuickWindow& window) {
    markFirst(window, &QQuickWindow::sceneGraphInitialized, "scene_graph");
    markFirst(window, &QQuickWindow::beforeSynchronizing, "first_polish");
    markFirst(window, &QQuickWindow::afterRendering, "first_render");
}

}  // namespace kinlo::host
