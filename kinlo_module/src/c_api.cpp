// The C entry points of the module for native hosts.
#include <QGuiApplication>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>

#include "kinlo_module.h"
#include "module_runtime.h"
#include "kinlo_components/services/method_channel_service.h"

namespace {

// The one module of this process, from kinlo_module_start to kinlo_module_stop.
std::unique_ptr<kinlo::ModuleRuntime>& runtime() {
    static std::unique_ptr<kinlo::ModuleRuntime> instance;
    return instance;
}

void replyError(kinlo_reply_fn reply, void* context, const char* message) {
    if (reply == nullptr) return;
    const auto envelope = kinlo::encodeErrorEnvelope("error", std::string(message));
    reply(envelope.data(), envelope.size(), context);
}

}  // namespace

extern "C" {

const char* kinlo_module_channel_name(void) { return kinlo::kHostChannelName; }

int kinlo_module_start(const kinlo_host_callbacks* callbacks, const kinlo_module_options* options) {
    if (runtime()) return 1;
    if (QGuiApplication::instance() == nullptr) return 2;
    try {
        const kinlo_host_callbacks none{nullptr, nullptr, nullptr};
        const kinlo_module_options defaults{nullptr, 0, nullptr, 0};
        auto module =
            std::make_unique<kinlo::ModuleRuntime>(callbacks ? *callbacks : none, options ? *options : defaults);
        module->start();
        runtime() = std::move(module);
        return 0;
    } catch (const std::invalid_argument&) {
        return KINLO_MODULE_BAD_OPTION;
    } catch (const std::exception&) {
        return 3;
    }
}

void kinlo_module_invoke(const char* channel, const uint8_t* call_bytes, size_t length, kinlo_reply_fn reply,
                         void* reply_context) {
    if (!runtime()) return replyError(reply, reply_context, "the module is not started");
    if (channel == nullptr || std::strcmp(channel, kinlo::kHostChannelName) != 0)
        return replyError(reply, reply_context, "unknown channel");
    if (call_bytes == nullptr && length > 0) return replyError(reply, reply_context, "no call bytes");
    runtime()->receiveFromHost({call_bytes, length}, [reply, reply_context](kinlo::BinaryHostChannel::Bytes envelope) {
        if (reply != nullptr) reply(envelope.data(), envelope.size(), reply_context);
    });
}

void* kinlo_module_window(void) { return runtime() ? static_cast<void*>(runtime()->window()) : nullptr; }

void kinlo_module_stop(void) { runtime().reset(); }

}  // extern "C"
