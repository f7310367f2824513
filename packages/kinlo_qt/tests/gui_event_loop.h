#pragma once

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <chrono>
#include <optional>
#include <stdexcept>

#include "kinlo_runtime/task.h"

namespace kinlo {

// The player needs a GUI application (its sink may use the window system's renderer).
inline QGuiApplication& guiApplication() {
    static int argc = 1;
    static char name[] = "kinlo_video_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

// Runs the event loop until `done()` holds; a generous guard turns a hang into a failure.
template <class Done>
inline void runEventLoopUntil(Done done, std::chrono::milliseconds guard = std::chrono::seconds(20)) {
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] { timedOut = true; });
    timeout.start(guard);
    while (!done() && !timedOut) loop.processEvents(QEventLoop::WaitForMoreEvents);
    if (timedOut) throw std::runtime_error("the event loop did not reach the expected state");
}

template <class T>
T awaitTask(Task<T> task) {
    std::optional<Outcome<T>> outcome;
    startDetached(std::move(task), [&](Outcome<T> result) { outcome = std::move(result); });
    runEventLoopUntil([&] { return outcome.has_value(); });
    if (!outcome->ok()) std::rethrow_exception(outcome->error());
    if constexpr (!std::is_void_v<T>) return std::get<0>(std::move(outcome->value));
}

}  // namespace kinlo
