#include "kinlo_runtime/channel/binary_host_channel.h"

#include <stdexcept>

namespace kinlo {

BinaryHostChannel::BinaryHostChannel(std::string name, SendToHost sendToHost)
    : _name(std::move(name)), _sendToHost(std::move(sendToHost)) {}

void BinaryHostChannel::receiveFromHost(std::span<const std::uint8_t> bytes, const ReplyToHost& reply) const {
    Bytes envelope;
    try {
        const MethodCall call = decodeMethodCall(bytes);
        // No handler yet: no method is implemented.
        const ChannelReply answer = _handler ? _handler(call) : ChannelReply::unknownMethod();
        if (answer.notImplemented) {
            envelope.clear();
        } else {
            envelope = answer.success ? encodeSuccessEnvelope(answer.value)
                                      : encodeErrorEnvelope(answer.code, answer.message);
        }
    } catch (const std::exception& e) {
        envelope = encodeErrorEnvelope("error", std::string(e.what()));
    }
    reply(std::move(envelope));
}

Task<MethodEnvelope> BinaryHostChannel::invokeMethod(MethodCall call) {
    if (!_sendToHost) throw std::runtime_error("the host channel is not connected");
    Bytes bytes = encodeMethodCall(call);
    // Named: a temporary inside co_await is destroyed twice by GCC 12 (see scheduler.h).
    Callback<Bytes> reply([this, &bytes](auto resolve, auto) {
        _sendToHost(_name, std::move(bytes), [resolve](Bytes envelope) { resolve(std::move(envelope)); });
    });
    Bytes answer = co_await reply;
    co_return decodeEnvelope(answer);
}

}  // namespace kinlo
