#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "kinlo_runtime/platform/host_channel.h"

namespace kinlo {

// The channel over the binary method-call encoding: inbound bytes are decoded and dispatched,
// outbound calls are encoded and handed to the host.
class BinaryHostChannel final : public HostChannel {
public:
    using Bytes = std::vector<std::uint8_t>;
    using ReplyToHost = std::function<void(Bytes envelope)>;
    // Hands encoded call bytes to the host; the host answers through `onReply` (or never).
    using SendToHost = std::function<void(const std::string& channel, Bytes call, ReplyToHost onReply)>;

    BinaryHostChannel(std::string name, SendToHost sendToHost);

    const std::string& name() const { return _name; }

    void setMethodCallHandler(Handler handler) override { _handler = std::move(handler); }
    Task<MethodEnvelope> invokeMethod(MethodCall call) override;

    // One call from the host. Malformed bytes get an error envelope, never an exception; a method
    // the handler does not have gets an empty reply.
    void receiveFromHost(std::span<const std::uint8_t> bytes, const ReplyToHost& reply) const;

private:
    std::string _name;
    SendToHost _sendToHost;
    Handler _handler;
};

}  // namespace kinlo
