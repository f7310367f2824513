#include "kinlo_components/services/method_channel_service.h"

#include <exception>

#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/persistence/usage_data_manager.h"
#include "kinlo_components/services/platform_services.h"

namespace kinlo {

void MethodChannelService::initChannel() {
    try {
        HostChannel* channel = _container->read(platformServicesProvider).hostChannel;
        if (!channel) return;
        // The handler holds the container, not this object: the unit may be discarded while the
        // registration stays.
        channel->setMethodCallHandler([container = _container](const MethodCall& call) {
            return MethodChannelService(*container)._receiveFromHost(call);
        });
    } catch (const std::exception&) {
        // A failed registration leaves the module running without configuration.
    }
}

ChannelReply MethodChannelService::_receiveFromHost(const MethodCall& call) {
    // A misspelt method must not look accepted to the host.
    if (call.method != "getResult") return ChannelReply::unknownMethod();
    // The counters reset before anything is parsed, so a bad configuration resets them too.
    _container->invalidate(UnitHandle<UsageData>(usageDataManagerProvider));
    try {
        const auto* text = std::get_if<std::string>(&call.argument.variant());
        if (!text) throw ConfigurationError("the configuration must be a JSON text");
        const ModuleKeysUpdate update = parseConfiguration(*text);
        _container->read(moduleKeysManagerProvider.notifier()).updateModuleKeys(update);
    } catch (const std::exception& e) {
        return ChannelReply::error("error", e.what());
    }
    return ChannelReply::ok();
}

Task<void> MethodChannelService::sendData(std::string data) {
    try {
        HostChannel* channel = _container->read(platformServicesProvider).hostChannel;
        if (channel) {
            // Named, not a temporary inside co_await: GCC 12 would destroy it twice.
            MethodCall call{"receiveResult", EncodableValue(std::move(data))};
            Task<MethodEnvelope> sending = channel->invokeMethod(std::move(call));
            co_await std::move(sending);
        }
    } catch (const std::exception&) {
        // The host's answer is ignored, and so is a failed send: leaving must go on.
    }
}

const Provider<std::shared_ptr<MethodChannelService>> invokeMethodChannelProvider(
    "invokeMethodChannelProvider", Lifetime::autoDispose, [](const Ref& ref) {
        auto service = std::make_shared<MethodChannelService>(ref.container());
        service->initChannel();
        return service;
    });

}  // namespace kinlo
