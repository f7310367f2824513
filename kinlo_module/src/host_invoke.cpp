#include "host_invoke.h"

#include <string>

#include "kinlo_runtime/channel/method_codec.h"

namespace kinlo {

namespace {

void replyError(kinlo_reply_fn reply, void* context, const char* message) {
    if (reply == nullptr) return;
    const auto envelope = encodeErrorEnvelope("error", std::string(message));
    reply(envelope.data(), envelope.size(), context);
}

}  // namespace

void invokeFromHost(const BinaryHostChannel* channel, const char* channelName, const std::uint8_t* callBytes,
                    std::size_t length, kinlo_reply_fn reply, void* replyContext) {
    if (channel == nullptr) return replyError(reply, replyContext, "the module is not started");
    if (channelName == nullptr || channel->name() != channelName) return replyError(reply, replyContext, "unknown channel");
    if (callBytes == nullptr && length > 0) return replyError(reply, replyContext, "no call bytes");
    channel->receiveFromHost({callBytes, length}, [reply, replyContext](BinaryHostChannel::Bytes envelope) {
        if (reply != nullptr) reply(envelope.data(), envelope.size(), replyContext);
    });
}

}  // namespace kinlo
