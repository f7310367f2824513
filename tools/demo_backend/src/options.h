#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "server.h"

namespace kinlo::demo {

// A command line that cannot be understood; the text says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CommandLine {
    ServerOptions options;
    bool help = false;
};

// Reads the arguments after the program name.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

extern const char* const kUsage;

}  // namespace kinlo::demo
