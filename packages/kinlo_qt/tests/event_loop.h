#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>

#include "kinlo_runtime/task.h"

namespace kinlo {

// The process's application: one made earlier (a GUI test's QGuiApplication), or a core one.
inline QCoreApplication& testApplication() {
    if (QCoreApplication* existing = QCoreApplication::instance()) return *existing;
    static int argc = 1;
    static char name[] = "kinlo_qt_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until `done()` holds; a generous guard turns a hang into a failure.
template <class Done>
void runEventLoopUntil(Done done, std::chrono::milliseconds guard = std::chrono::seconds(20)) {
    testApplication();
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] { timedOut = true; });
    timeout.start(guard);
    while (!done() && !timedOut) loop.processEvents(QEventLoop::WaitForMoreEvents);
    if (timedOut) throw std::runtime_error("the event loop did not reach the expected state");
}

// Runs the event loop until the task completes; rethrows its failure.
template <class T>
T awaitTask(Task<T> task) {
    std::optional<Outcome<T>> outcome;
    startDetached(std::move(task), [&](Outcome<T> result) { outcome = std::move(result); });
    runEventLoopUntil([&] { return outcome.has_value(); });
    if (!outcome->ok()) std::rethrow_exception(outcome->error());
    if constexpr (!std::is_void_v<T>) return std::get<0>(std::move(outcome->value));
}

}  // namespace kinlo
