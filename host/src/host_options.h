#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "script.h"

// The command line of kinlo-host.
namespace kinlo::host {

extern const char* const kUsage;

struct HostOptions {
    std::optional<std::string> configFile;             // --config FILE: the configuration JSON sent first
    std::string backendUrl = "http://127.0.0.1:8080";  // --backend URL: apiBaseUrl of the demo configuration
    std::optional<std::string> scriptFile;             // --script FILE
    bool headless = false;                             // --headless
    std::optional<std::string> screenshotFirst;        // --screenshot-first PATH
    bool exitAfterFirstFrame = false;                  // --exit-after-first-frame
    std::optional<Selector> firstFrameOf;              // --first-frame-of text:...|name:...
    std::optional<std::string> cacheDir;               // --cache-dir DIR
    std::optional<double> timeScale;                   // --time-scale FACTOR
    std::optional<std::string> fontDir;                // --font-dir DIR
    bool help = false;

    friend bool operator==(const HostOptions&, const HostOptions&) = default;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws UsageError for an unknown flag, a missing value or a backend URL that is not http(s).
HostOptions parseHostOptions(std::span<const std::string_view> arguments);

// The built-in configuration: demo key and user, the dashboard first, `backendUrl` as apiBaseUrl.
std::string demoConfiguration(const std::string& backendUrl);

}  // namespace kinlo::host
