#pragma once

#include <memory>
#include <string>

#include "kinlo_runtime/platform/host_channel.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// The name both sides use; the host registers the same one.
inline constexpr const char* kHostChannelName = "io.kinlo.sdk/test_kinlo_module/result";

// The module's end of the host channel: takes the host's configuration, sends the usage counters.
class MethodChannelService {
public:
    explicit MethodChannelService(Container& container) : _container(&container) {}

    // Registers _receiveFromHost as the handler of inbound calls.
    void initChannel();
    // Calls "receiveResult" with `data` and waits for the host's answer; never fails.
    Task<void> sendData(std::string data);

    ChannelReply _receiveFromHost(const MethodCall& call);

private:
    Container* _container;
};

extern const Provider<std::shared_ptr<MethodChannelService>> invokeMethodChannelProvider;

}  // namespace kinlo
