// Feeds arbitrary bytes to the host channel's decoders and, for a "getResult" call carrying text, to
// the configuration reader and merge. Besides crashes it checks that whatever decodes re-encodes to a
// value that decodes the same, and that merging one configuration twice changes nothing the second time.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "kinlo_runtime/channel/binary_host_channel.h"
#include "kinlo_runtime/channel/method_codec.h"
#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_components/persistence/models/module_keys.h"
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/services/method_channel_service.h"
#include "kinlo_components/services/platform_services.h"
#include "channel_runtime.h"
#include "fuzz_support.h"

namespace {

using namespace kinlo;
using namespace kinlo::fuzz;

void checkValue(std::span<const std::uint8_t> bytes) {
    try {
        auto value = decodeValue(bytes);
        require(decodeValue(encodeValue(value)) == value);
    } catch (const CodecError&) {
    }
}

void checkEnvelope(std::span<const std::uint8_t> bytes) {
    try {
        auto envelope = decodeEnvelope(bytes);
        auto again = envelope.success
                         ? encodeSuccessEnvelope(envelope.value)
                         : encodeErrorEnvelope(envelope.code, envelope.message, envelope.details);
        auto reread = decodeEnvelope(again);
        require(reread.success == envelope.success && reread.value == envelope.value &&
                reread.code == envelope.code && reread.details == envelope.details);
    } catch (const CodecError&) {
    }
}

void checkConfiguration(const std::string& text) {
    ModuleKeysUpdate update;
    try {
        update = parseConfiguration(text);
    } catch (const ConfigurationError&) {
        return;
    }
    auto first = mergeModuleKeys(ModuleKeys{}, update);
    auto second = mergeModuleKeys(first, update);
    require(first == second);
    require(first.workoutCategories && first.workoutCategories->is_array());
    require(!update.textTheme || update.textTheme->is_object());
    require(!update.colorTheme || update.colorTheme->is_object());
    require(!first.toString().empty());
}

// Whatever arrives, the reply is a well-formed envelope or, for a call of another method than
// "getResult", the empty reply; a refused or unimplemented call changes nothing.
void checkHandler(std::span<const std::uint8_t> bytes) {
    static ChannelRuntime& runtime = *new ChannelRuntime;
    const ModuleKeys before = runtime.container.read(moduleKeys());
    bool replied = false;
    bool notImplemented = false;
    MethodEnvelope reply;
    runtime.channel.receiveFromHost(bytes, [&](BinaryHostChannel::Bytes envelope) {
        replied = true;
        notImplemented = envelope.empty();
        if (!notImplemented) reply = decodeEnvelope(envelope);
    });
    runtime.scheduler.runPending();
    require(replied);
    if (notImplemented) {
        require(decodeMethodCall(bytes).method != "getResult");
        require(runtime.container.read(moduleKeys()) == before);
    } else if (!reply.success) {
        require(runtime.container.read(moduleKeys()) == before && !reply.message.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    checkValue(bytes);
    checkEnvelope(bytes);
    checkHandler(bytes);

    MethodCall call;
    try {
        call = decodeMethodCall(bytes);
    } catch (const CodecError&) {
        return 0;
    }
    require(decodeMethodCall(encodeMethodCall(call)) == call);
    if (call.method != "getResult") return 0;
    if (auto* text = std::get_if<std::string>(&call.argument.variant())) checkConfiguration(*text);
    return 0;
}

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

// Half of the mutations edit the configuration text inside a "getResult" call and re-encode the call, so
// the size prefix stays right and the JSON reader sees inputs that a byte-level mutation would rarely reach.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    if (seed % 2 == 0) {
        try {
            auto call = decodeMethodCall({data, size});
            auto* text = std::get_if<std::string>(&call.argument.variant());
            if (call.method == "getResult" && text != nullptr) {
                std::string edited = *text;
                edited.resize(std::max<std::size_t>(edited.size() * 2, 64));
                edited.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(edited.data()), text->size(),
                                               edited.size()));
                auto bytes = encodeMethodCall({call.method, edited});
                if (bytes.size() <= maxSize) {
                    std::memcpy(data, bytes.data(), bytes.size());
                    return bytes.size();
                }
            }
        } catch (const CodecError&) {
            // Not a call, or the edit broke UTF-8: mutate the bytes instead.
        }
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}
