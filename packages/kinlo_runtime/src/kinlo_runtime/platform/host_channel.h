#pragma once

#include <functional>
#include <string>

#include "kinlo_runtime/channel/method_codec.h"
#include "kinlo_runtime/task.h"

namespace kinlo {

// What a handler answers to one inbound call.
struct ChannelReply {
    bool success = true;
    EncodableValue value;
    std::string code;
    std::string message;
    // No such method: the channel answers with an empty reply, as method channels do.
    bool notImplemented = false;

    static ChannelReply ok(EncodableValue value = {}) { return {true, std::move(value), {}, {}, false}; }
    static ChannelReply error(std::string code, std::string message) {
        return {false, {}, std::move(code), std::move(message), false};
    }
    static ChannelReply unknownMethod() { return {false, {}, {}, {}, true}; }
    friend bool operator==(const ChannelReply&, const ChannelReply&) = default;
};

// The host's one named message channel, both directions.
class HostChannel {
public:
    using Handler = std::function<ChannelReply(const MethodCall&)>;

    virtual ~HostChannel() = default;
    virtual void setMethodCallHandler(Handler handler) = 0;
    // Completes with the host's reply; throws when the call cannot be delivered or decoded.
    virtual Task<MethodEnvelope> invokeMethod(MethodCall call) = 0;
};

// The platform request that leaves the module and returns to the host.
class ModuleExit {
public:
    virtual ~ModuleExit() = default;
    virtual void leaveModule() = 0;
};

}  // namespace kinlo
