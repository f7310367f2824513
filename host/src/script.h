#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The scripted mode of kinlo-host: one command per line, run in order.
//
//   tap text:<visible text>            tap name:<objectName>
//   wait text:<...> [timeout_ms]       wait name:<...> [timeout_ms]
//   waitgone text:<...> [timeout_ms]   expect-not text:<...>
//   screenshot <path.png>              configure <file.json>
//   sleep-frames <n>                   exit
//
// Blank lines and lines starting with '#' are skipped. A text may be written bare (up to the end of the
// line) or in double quotes; both read the escapes \n, \t, \" and \\. In a bare text of wait and
// waitgone a last word made only of digits is the timeout: quote the text when it ends in a number.
namespace kinlo::host {

struct Selector {
    enum class Kind { text, objectName };
    Kind kind = Kind::text;
    std::string value;

    friend bool operator==(const Selector&, const Selector&) = default;
};

// `text "Health Score"` or `name customBackButton`, for messages.
std::string describe(const Selector& selector);
// "text:..." or "name:..." (the part after the command word); throws ScriptError.
Selector parseSelector(std::string_view text);

struct TapCommand {
    Selector selector;
    friend bool operator==(const TapCommand&, const TapCommand&) = default;
};
struct WaitCommand {
    Selector selector;
    std::optional<std::chrono::milliseconds> timeout;
    friend bool operator==(const WaitCommand&, const WaitCommand&) = default;
};
struct WaitGoneCommand {
    Selector selector;
    std::optional<std::chrono::milliseconds> timeout;
    friend bool operator==(const WaitGoneCommand&, const WaitGoneCommand&) = default;
};
struct ExpectNotCommand {
    Selector selector;
    friend bool operator==(const ExpectNotCommand&, const ExpectNotCommand&) = default;
};
struct ScreenshotCommand {
    std::string path;
    friend bool operator==(const ScreenshotCommand&, const ScreenshotCommand&) = default;
};
struct ConfigureCommand {
    std::string path;
    friend bool operator==(const ConfigureCommand&, const ConfigureCommand&) = default;
};
struct SleepFramesCommand {
    int frames = 0;
    friend bool operator==(const SleepFramesCommand&, const SleepFramesCommand&) = default;
};
struct ExitCommand {
    friend bool operator==(const ExitCommand&, const ExitCommand&) = default;
};

using Command = std::variant<TapCommand, WaitCommand, WaitGoneCommand, ExpectNotCommand, ScreenshotCommand,
                             ConfigureCommand, SleepFramesCommand, ExitCommand>;

struct ScriptLine {
    int number = 0;  // 1-based line in the file
    Command command;

    friend bool operator==(const ScriptLine&, const ScriptLine&) = default;
};

// A line that cannot be read; `line` is 1-based (0 when no line is concerned).
class ScriptError : public std::runtime_error {
public:
    ScriptError(int line, const std::string& reason);
    int line() const { return _line; }
    const std::string& reason() const { return _reason; }

private:
    int _line;
    std::string _reason;
};

// One command line without its line number; throws ScriptError (line 0).
Command parseCommand(std::string_view line);
// A whole script; throws ScriptError naming the first bad line.
std::vector<ScriptLine> parseScript(std::string_view text);

// Where failure.png goes: the folder of the first screenshot the script asks for, else ".".
std::string failureScreenshotFolder(const std::vector<ScriptLine>& script);

}  // namespace kinlo::host
