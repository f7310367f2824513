#include "host_options.h"

#include <nlohmann/json.hpp>

namespace kinlo::host {

const char* const kUsage =
    "usage: kinlo-host [--config FILE | --backend URL] [--script FILE] [--headless]\n"
    "                  [--screenshot-first PATH] [--exit-after-first-frame] [--first-frame-of SELECTOR]\n"
    "                  [--cache-dir DIR] [--time-scale FACTOR] [--font-dir DIR]\n"
    "  --config FILE             send this configuration JSON with getResult (else the demo one)\n"
    "  --backend URL             apiBaseUrl of the demo configuration (default http://127.0.0.1:8080)\n"
    "  --script FILE             run the commands of FILE, one a line (see README.md)\n"
    "  --headless                no display of one's own (Xvfb): save the first page, print where\n"
    "  --screenshot-first PATH   save a screenshot once the first page is drawn\n"
    "  --exit-after-first-frame  print \"first-frame-ms: T\" (since process start) and exit\n"
    "  --first-frame-of SELECTOR the first frame is the first one showing text:<...> or name:<...>\n"
    "  --cache-dir DIR           where the module keeps its media cache\n"
    "  --time-scale FACTOR       run the module's clock FACTOR times faster (over a script's time-scale)\n"
    "  --font-dir DIR            where the Montserrat font files are (else $KINLO_FONT_DIR, else\n"
    "                            the folder fonts next to kinlo-host)\n";

namespace {

std::string valueOf(std::span<const std::string_view> arguments, std::size_t& i) {
    if (i + 1 >= arguments.size()) throw UsageError("missing value after " + std::string(arguments[i]));
    return std::string(arguments[++i]);
}

}  // namespace

HostOptions parseHostOptions(std::span<const std::string_view> arguments) {
    HostOptions options;
    bool backendGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view name = arguments[i];
        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--config") {
            options.configFile = valueOf(arguments, i);
        } else if (name == "--backend") {
            options.backendUrl = valueOf(arguments, i);
            backendGiven = true;
            if (!options.backendUrl.starts_with("http://") && !options.backendUrl.starts_with("https://")) {
                throw UsageError("--backend needs an http:// or https:// URL, got \"" + options.backendUrl + "\"");
            }
        } else if (name == "--script") {
            options.scriptFile = valueOf(arguments, i);
        } else if (name == "--headless") {
            options.headless = true;
        } else if (name == "--screenshot-first") {
            options.screenshotFirst = valueOf(arguments, i);
        } else if (name == "--exit-after-first-frame") {
            options.exitAfterFirstFrame = true;
        } else if (name == "--first-frame-of") {
            const std::string value = valueOf(arguments, i);
            try {
                options.firstFrameOf = parseSelector(value);
            } catch (const ScriptError& error) {
                throw UsageError("--first-frame-of: " + error.reason());
            }
        } else if (name == "--cache-dir") {
            options.cacheDir = valueOf(arguments, i);
        } else if (name == "--time-scale") {
            const std::string value = valueOf(arguments, i);
            try {
                options.timeScale = parseTimeScale(value);
            } catch (const ScriptError& error) {
                throw UsageError("--time-scale: " + error.reason());
            }
        } else if (name == "--font-dir") {
            options.fontDir = valueOf(arguments, i);
        } else {
            throw UsageError("unknown argument \"" + std::string(name) + "\"");
        }
    }
    if (options.configFile && backendGiven) {
        throw UsageError("--backend only applies to the demo configuration; put apiBaseUrl in the --config file");
    }
    if (options.exitAfterFirstFrame && options.scriptFile) {
        throw UsageError("--exit-after-first-frame and --script exclude each other");
    }
    return options;
}

std::string demoConfiguration(const std::string& backendUrl) {
    const nlohmann::ordered_json configuration = {
        {"apiKey", "demo-key"},
        {"userId", "demo-user"},
        {"startingPage", "movement-health-dashboard"},
        {"apiBaseUrl", backendUrl},
        // Against the demo backend's templates: two categories match some of them, the third matches
        // none (tags compare case-sensitively), and one recommended template is in no category.
        {"workout_categories",
         {{{"name", "Build Strength"}, {"tags", {"strength", "core"}}},
          {{"name", "Stay Mobile"}, {"tags", {"mobility", "desk"}}},
          {{"name", "Leg Day"}, {"tags", {"Legs"}}}}},
    };
    return configuration.dump();
}

}  // namespace kinlo::host
