/*
 * Turns the argument list into a CommandLine by reading name and value pairs, with help as the one
 * option that stands alone. Each value overwrites the default in the options, so a repeated option
 * keeps its last value. Whatever cannot be understood throws UsageError.
 */
#include "options.h"

#include <charconv>

namespace kinlo::demo {

const char* const kUsage =
    "usage: kinlo-demo-backend [--port N] [--host ADDRESS] [--api-key KEY] [--record FILE]\n"
    "                          [--media-dir DIR] [--fixtures DIR]\n"
    "  --port N        port to listen on, 0 for any free port (default 0)\n"
    "  --host ADDRESS  address to bind (default 127.0.0.1)\n"
    "  --api-key KEY   key expected as \"Authorization: Apikey KEY\" (default demo-key)\n"
    "  --record FILE   append every request to FILE as one JSON line\n"
    "  --media-dir DIR directory served under /media/\n"
    "  --fixtures DIR  directory of the sample content JSON files\n";

namespace {

int parsePort(std::string_view text) {
    int port = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The whole text must be a number: "80x" stops early at the x and is refused. "70000" parses
    // but exceeds the range, and a number too large for int sets the error.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || port < 0 ||
        port > 65535) {
        throw UsageError("--port needs a number from 0 to 65535, got \"" + std::string(text) + "\"");
    }
    return port;
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view name = arguments[i];
        if (name == "--help" || name == "-h") {
            // Parsing goes on after this, so "--help --port" still throws for the missing value.
            line.help = true;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            throw UsageError(name.starts_with("--") ? "missing value after " + std::string(name)
                                                    : "unknown argument \"" + std::string(name) + "\"");
        }
        // The value is taken whatever it looks like, so a key may begin with dashes. Advancing the
        // index here keeps the loop from reading it as a name.
        const std::string value(arguments[++i]);
        if (name == "--port") {
            line.options.port = parsePort(value);
        } else if (name == "--host") {
            line.options.host = value;
        } else if (name == "--api-key") {
            line.options.apiKey = value;
        } else if (name == "--record") {
            line.options.recordFile = value;
        } else if (name == "--media-dir") {
            line.options.mediaDir = value;
        } else if (name == "--fixtures") {
            line.options.fixturesDir = value;
        } else {
            throw UsageError("unknown argument \"" + std::string(name) + "\"");
        }
    }
    return line;
}

}  // namespace kinlo::demo
