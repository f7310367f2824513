#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "kinlo_components/persistence/usage_data_manager.h"
#include "kinlo_components/services/method_channel_service.h"
#include "kinlo_components/services/platform_services.h"
#include "kinlo_components/utils/helpers.h"

namespace kinlo {

namespace {
// Keeps the endpoint alive until the host answered (or never does).
Task<void> sendUsage(std::shared_ptr<MethodChannelService> service, std::string usage) {
    co_await service->sendData(std::move(usage));
}
}  // namespace

void exitSDK(Container& container) {
    // A host may leave again from inside its "receiveResult" handler or its leave callback: that is
    // this exit, and running it again would recurse without end.
    static thread_local std::vector<const Container*> exiting;
    if (std::find(exiting.begin(), exiting.end(), &container) != exiting.end()) return;
    exiting.push_back(&container);
    struct Done {
        const Container* container;
        ~Done() { exiting.erase(std::find(exiting.begin(), exiting.end(), container)); }
    } done{&container};

    const std::string usage = container.read(UnitHandle<UsageData>(usageDataManagerProvider)).toJson();
    startDetached(sendUsage(container.read(invokeMethodChannelProvider), usage));
    try {
        if (ModuleExit* exit = container.read(platformServicesProvider).moduleExit) exit->leaveModule();
    } catch (const std::exception&) {
        // Nothing else to do: the host keeps the module on screen.
    }
}

}  // namespace kinlo
