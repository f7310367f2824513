// The module's real inbound path for the fuzz targets: the channel and its configuration handler
// over a container, kept across inputs like a host that sends many messages.
#pragma once

#include "kinlo_components/services/method_channel_service.h"
#include "kinlo_components/services/platform_services.h"
#include "kinlo_runtime/channel/binary_host_channel.h"
#include "kinlo_runtime/manual_scheduler.h"

namespace kinlo::fuzz {

struct ChannelRuntime {
    ManualScheduler scheduler;
    Container container{scheduler};
    BinaryHostChannel channel{kHostChannelName, nullptr};
    ChannelRuntime() {
        container.overrideWithValue(platformServicesProvider, PlatformServices{nullptr, &channel, nullptr});
        (void)container.read(invokeMethodChannelProvider);
    }
};

}  // namespace kinlo::fuzz
