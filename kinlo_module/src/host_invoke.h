#pragma once

#include <cstddef>
#include <cstdint>

#include "kinlo_module.h"
#include "kinlo_runtime/channel/binary_host_channel.h"

namespace kinlo {

// A call handed to kinlo_module_invoke, checked and passed to the module's channel (nullptr: the
// module is not started). Every call gets exactly one reply envelope, an error one for a wrong
// channel name or missing bytes. Without Qt, so the fuzz build takes the same path as hosts.
void invokeFromHost(const BinaryHostChannel* channel, const char* channelName, const std::uint8_t* callBytes,
                    std::size_t length, kinlo_reply_fn reply, void* replyContext);

}  // namespace kinlo
