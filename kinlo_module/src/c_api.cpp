// The C entry points of the module for native hosts.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kinlo_module.h"
#include "host_invoke.h"
#include "module_runtime.h"
#include "platform_check.h"
#include "process_memory.h"
#include "qt_version.h"
#include "kinlo_components/services/method_channel_service.h"

namespace {

// The one module of this process, from kinlo_module_start to kinlo_module_stop.
std::unique_ptr<kinlo::ModuleRuntime>& runtime() {
    static std::unique_ptr<kinlo::ModuleRuntime> instance;
    return instance;
}

// The Qt application the module created for a host that had none; destroyed after the runtime.
std::unique_ptr<QGuiApplication>& ownedApplication() {
    static std::unique_ptr<QGuiApplication> instance;
    return instance;
}

// The thread that started the module; no thread while none is started. Read from any thread.
std::atomic<std::thread::id> moduleThread{};

// 0 on the module's own thread, else the status that refuses the call.
int refusal() {
    const std::thread::id owner = moduleThread.load();
    if (owner == std::thread::id{}) return KINLO_MODULE_NOT_STARTED;
    return owner == std::this_thread::get_id() ? 0 : KINLO_MODULE_WRONG_THREAD;
}

bool onMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

// A variable the module set in the host's environment, to put back at stop.
struct SetVariable {
    const char* name;
    const char* value;
    std::optional<QByteArray> before;
    bool set = false;

    void setIfEmpty() {
        if (!qEnvironmentVariableIsEmpty(name)) return;
        before = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        qputenv(name, value);
        set = true;
    }
    void restore() {
        if (!set) return;
        set = false;
        // A value the host changed since is the host's.
        if (qgetenv(name) != value) return;
        if (before) qputenv(name, *before);
        else qunsetenv(name);
    }
};

// Defaults that kinlo-host sets too: video needs a GPU renderer (Mesa without one), and the
// module's controls are styled by the module.
SetVariable setVariables[] = {{"QSG_RHI_BACKEND", "opengl", std::nullopt, false},
                               {"QT_QUICK_CONTROLS_STYLE", "Basic", std::nullopt, false}};

void createApplication() {
    for (auto& variable : setVariables) variable.setIfEmpty();
    // QGuiApplication keeps references to both for its whole life.
    static int argc = 1;
    static char name[] = "kinlo-module";
    static char* argv[] = {name, nullptr};
    ownedApplication() = std::make_unique<QGuiApplication>(argc, argv);
}

// The loops of kinlo_module_run and kinlo_module_process_events, innermost last; a null loop is
// QCoreApplication::exec, which only exit() ends.
std::vector<QEventLoop*> moduleLoops;
bool leaveDelivered = false;

void endLoop(QEventLoop* loop) {
    if (loop != nullptr) loop->quit();
    else QCoreApplication::exit(0);
}

bool takeLeave() {
    const bool delivered = leaveDelivered;
    leaveDelivered = false;
    return delivered;
}

// Runs `loop` (null: the application's loop) as the innermost module loop; returns whether it
// ended through a leave request.
bool runLoop(QEventLoop* loop) {
    moduleLoops.push_back(loop);
    if (loop != nullptr) loop->exec();
    else QCoreApplication::exec();
    moduleLoops.pop_back();
    return takeLeave();
}

// A stop asked for from inside a callback waits until no module code is on the stack: the end of
// the outermost module call, or a later turn of the host's own loop.
int entryDepth = 0;
int callbackDepth = 0;
bool stopPending = false;
bool stopPosted = false;

kinlo_host_callbacks hostCallbacks{nullptr, nullptr, nullptr};

// Qt's per-thread animation timers outlive an application on its thread. One still counted as
// running when the application goes is left registered with a timer destroyed with it, and the
// next application's first animation tick reads it. With the views gone their animations have
// ended; the timers let go of them on their next tick, which a few frames' turns give.
void settleAnimationTimers() {
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 4 * 16) QCoreApplication::processEvents(QEventLoop::AllEvents, 16);
}

void stopNow() {
    stopPending = false;
    // Not started from here on, for whatever the teardown calls.
    moduleThread.store(std::thread::id{});
    runtime().reset();
    leaveDelivered = false;
    hostCallbacks = {nullptr, nullptr, nullptr};
    if (ownedApplication()) settleAnimationTimers();
    ownedApplication().reset();
    for (auto& variable : setVariables) variable.restore();
    // What the module freed goes back to the host's process, not to glibc's free lists.
    kinlo::returnFreedMemory();
}

void finishPendingStop();

void postPendingStop() {
    if (stopPosted || QCoreApplication::instance() == nullptr) return;
    stopPosted = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            stopPosted = false;
            finishPendingStop();
        },
        Qt::QueuedConnection);
}

void finishPendingStop() {
    if (!stopPending || entryDepth > 0) return;
    if (callbackDepth > 0) return postPendingStop();
    stopNow();
}

// One call of the C API that may deliver callbacks.
struct Entry {
    Entry() { ++entryDepth; }
    ~Entry() {
        --entryDepth;
        finishPendingStop();
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
};

struct InCallback {
    InCallback() { ++callbackDepth; }
    ~InCallback() { --callbackDepth; }
    InCallback(const InCallback&) = delete;
    InCallback& operator=(const InCallback&) = delete;
};

void callHost(const char* channel, const uint8_t* call, size_t length, kinlo_reply_fn reply, void* replyContext,
              void*) {
    InCallback scope;
    hostCallbacks.call_host(channel, call, length, reply, replyContext, hostCallbacks.host_context);
}

void leaveModule(void*) {
    InCallback scope;
    hostCallbacks.leave_module(hostCallbacks.host_context);
}

}  // namespace

extern "C" {

unsigned int kinlo_module_version(void) { return KINLO_MODULE_VERSION; }

const char* kinlo_module_channel_name(void) { return kinlo::kHostChannelName; }

int kinlo_module_start(const kinlo_host_callbacks* callbacks, const kinlo_module_options* options) {
    if (const int refused = refusal(); refused != KINLO_MODULE_NOT_STARTED) {
        return refused == 0 ? KINLO_MODULE_ALREADY_STARTED : refused;
    }
    // The library uses private Qt classes, so another release of Qt would load but misbehave.
    if (!kinlo::sameQtRelease(QT_VERSION_STR, qVersion())) {
        qWarning("kinlo_module_start: built with Qt %s, cannot run with Qt %s", QT_VERSION_STR, qVersion());
        return KINLO_MODULE_QT_MISMATCH;
    }
    // Before the Qt application and its threads, which would take arenas of their own.
    kinlo::fixAllocatorSettings();
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        if (!onMainThread()) return KINLO_MODULE_WRONG_THREAD;
        const kinlo::PlatformCheck platform;
        if (!platform.usable()) return KINLO_MODULE_NO_DISPLAY;
        createApplication();
    } else if (qobject_cast<QGuiApplication*>(application) == nullptr) {
        return KINLO_MODULE_NO_GUI_APPLICATION;
    } else if (application->thread() != QThread::currentThread()) {
        return KINLO_MODULE_WRONG_THREAD;
    }
    int status = 0;
    try {
        hostCallbacks = callbacks ? *callbacks : kinlo_host_callbacks{nullptr, nullptr, nullptr};
        // The runtime calls the host through these, so a stop from inside a callback is seen.
        const kinlo_host_callbacks wrapped{hostCallbacks.call_host ? callHost : nullptr,
                                           hostCallbacks.leave_module ? leaveModule : nullptr, nullptr};
        const kinlo_module_options defaults{nullptr, 0, nullptr, 0};
        auto module = std::make_unique<kinlo::ModuleRuntime>(wrapped, options ? *options : defaults);
        module->start();
        module->setOnLeave([] {
            leaveDelivered = true;
            if (!moduleLoops.empty()) endLoop(moduleLoops.back());
        });
        leaveDelivered = false;
        runtime() = std::move(module);
        moduleThread.store(std::this_thread::get_id());
    } catch (const std::invalid_argument&) {
        status = KINLO_MODULE_BAD_OPTION;
    } catch (const std::exception&) {
        status = KINLO_MODULE_START_FAILED;
    }
    if (status != 0) {
        hostCallbacks = {nullptr, nullptr, nullptr};
        ownedApplication().reset();
        for (auto& variable : setVariables) variable.restore();
    }
    return status;
}

int kinlo_module_invoke(const char* channel, const uint8_t* call_bytes, size_t length, kinlo_reply_fn reply,
                        void* reply_context) {
    const int refused = refusal();
    if (refused == KINLO_MODULE_NOT_STARTED) {
        kinlo::invokeFromHost(nullptr, channel, call_bytes, length, reply, reply_context);
        return refused;
    }
    if (refused != 0) return refused;
    Entry entry;
    kinlo::invokeFromHost(&runtime()->channel(), channel, call_bytes, length, reply, reply_context);
    return 0;
}

int kinlo_module_run(void) {
    if (const int refused = refusal()) return refused;
    Entry entry;
    if (takeLeave()) return 0;
    if (stopPending) return 1;
    // Outside any loop run is the application's: closing its last window or quit() ends it.
    if (QThread::currentThread()->loopLevel() == 0) return runLoop(nullptr) ? 0 : 1;
    QEventLoop loop;
    return runLoop(&loop) ? 0 : 1;
}

int kinlo_module_process_events(int max_wait_ms) {
    if (const int refused = refusal()) return refused;
    Entry entry;
    if (takeLeave()) return 1;
    if (stopPending) return 0;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(max_wait_ms > 0 ? max_wait_ms : 0);
    return runLoop(&loop) ? 1 : 0;
}

int kinlo_module_leave(void) {
    if (const int refused = refusal()) return refused;
    Entry entry;
    runtime()->requestLeave();
    return 0;
}

void* kinlo_module_window(void) {
    if (refusal() != 0) return nullptr;
    return static_cast<void*>(runtime()->window());
}

int kinlo_module_stop(void) {
    const int refused = refusal();
    if (refused == KINLO_MODULE_NOT_STARTED) return 0;
    if (refused != 0) return refused;
    if (entryDepth == 0 && callbackDepth == 0) {
        stopNow();
        return 0;
    }
    if (!stopPending) {
        stopPending = true;
        for (QEventLoop* loop : moduleLoops) endLoop(loop);
        // Inside a module call its end stops the module; in the host's own loop, a later turn.
        if (entryDepth == 0) postPendingStop();
    }
    return KINLO_MODULE_STOP_DEFERRED;
}

}  // extern "C"
