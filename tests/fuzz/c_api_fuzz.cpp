// What a native host can hand kinlo_module_invoke: a channel name and the bytes of a call (its
// method name and argument), fed to the same entry path the C API takes, over the module's real
// channel and configuration handler. The input is the channel name, a NUL, then the call bytes;
// without a NUL it is all call bytes on the module's own channel. Every call must get exactly one
// well-formed reply; a call on a wrong channel must be refused; a call of another method than
// "getResult" is not implemented (the empty reply); a refused or unimplemented call must leave the
// configuration alone.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host_invoke.h"
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/services/method_channel_service.h"
#include "kinlo_components/services/platform_services.h"
#include "channel_runtime.h"
#include "fuzz_support.h"
#include "kinlo_runtime/channel/method_codec.h"
#include "kinlo_runtime/manual_scheduler.h"

namespace {

using namespace kinlo;
using namespace kinlo::fuzz;

struct Replies {
    int count = 0;
    MethodEnvelope last;
    // The empty reply: a method the module does not have.
    bool notImplemented = false;
};

void collect(const std::uint8_t* bytes, std::size_t length, void* context) {
    auto* replies = static_cast<Replies*>(context);
    ++replies->count;
    require(bytes != nullptr || length == 0);
    replies->notImplemented = length == 0;
    if (length > 0) replies->last = decodeEnvelope({bytes, length});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ChannelRuntime& runtime = *new ChannelRuntime;
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::string channelName = nul ? std::string(reinterpret_cast<const char*>(data), nul - data) : kHostChannelName;
    const std::uint8_t* call = nul ? nul + 1 : data;
    const std::size_t length = nul ? size - (nul + 1 - data) : size;

    const ModuleKeys before = runtime.container.read(moduleKeys());
    Replies replies;
    // An empty call is handed over as a null pointer, as a host with nothing to send would.
    invokeFromHost(&runtime.channel, channelName.c_str(), length ? call : nullptr, length, collect, &replies);
    runtime.scheduler.runPending();
    require(replies.count == 1);
    if (channelName != kHostChannelName) require(!replies.notImplemented && !replies.last.success);
    if (replies.notImplemented) {
        // Only a well-formed call of another method, which leaves the configuration alone.
        require(decodeMethodCall({call, length}).method != "getResult");
        require(runtime.container.read(moduleKeys()) == before);
    } else if (!replies.last.success) {
        require(!replies.last.message.empty());
        require(runtime.container.read(moduleKeys()) == before);
    } else {
        // Accepted: a "getResult" call with a configuration text.
        const MethodCall decoded = decodeMethodCall({call, length});
        require(decoded.method == "getResult");
        require(std::holds_alternative<std::string>(decoded.argument.variant()));
    }
    // A host may pass no reply function; the call must still be taken.
    invokeFromHost(&runtime.channel, channelName.c_str(), length ? call : nullptr, length, nullptr, nullptr);
    runtime.scheduler.runPending();
    return 0;
}
