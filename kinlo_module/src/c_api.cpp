// The C entry points of the module for native hosts.
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <exception>
#include <memory>
#include <stdexcept>

#include "kinlo_module.h"
#include "host_invoke.h"
#include "module_runtime.h"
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

// The innermost loop of kinlo_module_run or kinlo_module_process_events, ended by a leave request.
QEventLoop* activeLoop = nullptr;
bool leaveDelivered = false;

bool takeLeave() {
    const bool delivered = leaveDelivered;
    leaveDelivered = false;
    return delivered;
}

// Runs `loop` as the innermost module loop; returns whether it ended through a leave request.
bool runLoop(QEventLoop& loop) {
    QEventLoop* outer = activeLoop;
    activeLoop = &loop;
    loop.exec();
    activeLoop = outer;
    return takeLeave();
}

void createApplication() {
    // Defaults that kinlo-host sets too: video needs a GPU renderer (Mesa without one), and the
    // module's controls are styled by the module.
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE")) qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    // QGuiApplication keeps references to both for its whole life.
    static int argc = 1;
    static char name[] = "kinlo-module";
    static char* argv[] = {name, nullptr};
    ownedApplication() = std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

extern "C" {

unsigned int kinlo_module_version(void) { return KINLO_MODULE_VERSION; }

const char* kinlo_module_channel_name(void) { return kinlo::kHostChannelName; }

int kinlo_module_start(const kinlo_host_callbacks* callbacks, const kinlo_module_options* options) {
    if (runtime()) return 1;
    if (QCoreApplication::instance() == nullptr) {
        createApplication();
    } else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return 2;
    }
    int status = 0;
    try {
        const kinlo_host_callbacks none{nullptr, nullptr, nullptr};
        const kinlo_module_options defaults{nullptr, 0, nullptr, 0};
        auto module =
            std::make_unique<kinlo::ModuleRuntime>(callbacks ? *callbacks : none, options ? *options : defaults);
        module->start();
        module->setOnLeave([] {
            leaveDelivered = true;
            if (activeLoop != nullptr) activeLoop->quit();
        });
        leaveDelivered = false;
        runtime() = std::move(module);
    } catch (const std::invalid_argument&) {
        status = KINLO_MODULE_BAD_OPTION;
    } catch (const std::exception&) {
        status = 3;
    }
    if (status != 0) ownedApplication().reset();
    return status;
}

void kinlo_module_invoke(const char* channel, const uint8_t* call_bytes, size_t length, kinlo_reply_fn reply,
                         void* reply_context) {
    kinlo::invokeFromHost(runtime() ? &runtime()->channel() : nullptr, channel, call_bytes, length, reply,
                          reply_context);
}

int kinlo_module_run(void) {
    if (!runtime()) return -1;
    if (takeLeave()) return 0;
    QEventLoop loop;
    return runLoop(loop) ? 0 : 1;
}

int kinlo_module_process_events(int max_wait_ms) {
    if (!runtime()) return -1;
    if (takeLeave()) return 1;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(max_wait_ms > 0 ? max_wait_ms : 0);
    return runLoop(loop) ? 1 : 0;
}

void kinlo_module_leave(void) {
    if (runtime()) runtime()->requestLeave();
}

void* kinlo_module_window(void) { return runtime() ? static_cast<void*>(runtime()->window()) : nullptr; }

void kinlo_module_stop(void) {
    runtime().reset();
    leaveDelivered = false;
    ownedApplication().reset();
}

}  // extern "C"
