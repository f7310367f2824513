#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The scripted mode of kinlo-host: one command per line, run in order. README.md ("Scripted walks")
// describes every command with an example. An ITEM is text:<visible text>, contains:<part of a
// visible text, markup left out>, name:<objectName> or a11y:<accessible name>; a POINT is point:X,Y
// in window coordinates.
//
//   tap ITEM                  double-tap ITEM            tap-outside [ITEM]
//   drag ITEM|POINT to X,Y [steps N]      drag ITEM|POINT by DX,DY [steps N]
//   swipe up|down|left|right [ITEM]
//   wait ITEM [timeout_ms]    waitgone ITEM [timeout_ms] expect-not ITEM
//   background                foreground                 app-state active|inactive|suspended|hidden
//   screenshot <path.png>     configure <file.json>      sleep-frames <n>
//   time-scale <factor>       window-size <W>x<H>        exit
//
// Blank lines and lines starting with '#' are skipped. A text or accessible name may be written bare
// (up to the end of the line, or up to the trailing words of drag) or in double quotes; both read the
// escapes \n, \t, \" and \\. In a bare text of wait and waitgone a last word made only of digits is
// the timeout: quote the text when it ends in a number.
namespace kinlo::host {

struct Selector {
    // containedText: a part of what a text shows, its rich-text markup removed.
    enum class Kind { text, containedText, objectName, accessibleName };
    Kind kind = Kind::text;
    std::string value;

    friend bool operator==(const Selector&, const Selector&) = default;
};

// `text "Health Score"`, `contains "Left"`, `name customBackButton` or `a11y "Close"`, for messages.
std::string describe(const Selector& selector);
// "text:...", "contains:...", "name:..." or "a11y:..." (the part after the command word); throws
// ScriptError.
Selector parseSelector(std::string_view text);

// A place in the window, in its coordinates (logical pixels).
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Where a gesture starts: the centre of what a user sees of an item, or a point.
using Target = std::variant<Selector, Point>;
std::string describe(const Target& target);

struct TapCommand {
    Selector selector;
    friend bool operator==(const TapCommand&, const TapCommand&) = default;
};
struct DoubleTapCommand {
    Selector selector;
    friend bool operator==(const DoubleTapCommand&, const DoubleTapCommand&) = default;
};
// A press, `steps` moves on successive frames, a pause, then the release: a slow drag, no fling.
struct DragCommand {
    static constexpr int kDefaultSteps = 10;
    static constexpr int kMaxSteps = 500;
    enum class End { to, by };
    Target from;
    End end = End::by;
    Point point;  // End::to: where it ends; End::by: the offset from the start
    int steps = kDefaultSteps;
    friend bool operator==(const DragCommand&, const DragCommand&) = default;
};
enum class Direction { up, down, left, right };
// A quick stroke released while still moving, over an item (else the middle of the window).
struct SwipeCommand {
    Direction direction = Direction::up;
    std::optional<Selector> over;
    friend bool operator==(const SwipeCommand&, const SwipeCommand&) = default;
};
// A tap beside the top dialog (a popup or an item whose Accessible.role is Dialog; or the given
// item): on the dimmed page around it.
struct TapOutsideCommand {
    std::optional<Selector> content;
    friend bool operator==(const TapOutsideCommand&, const TapOutsideCommand&) = default;
};
enum class AppState { active, inactive, suspended, hidden };
// The application states the module goes through, in order ("background": inactive, then suspended).
struct AppStateCommand {
    std::vector<AppState> states;
    friend bool operator==(const AppStateCommand&, const AppStateCommand&) = default;
};
// Read before the module starts, wherever it stands: how much faster the module's clock runs.
struct TimeScaleCommand {
    double scale = 1;
    friend bool operator==(const TimeScaleCommand&, const TimeScaleCommand&) = default;
};
// Read before the window shows, wherever it stands: the window's size in place of 390 x 844 (a
// smaller phone, so that pages scroll).
struct WindowSizeCommand {
    static constexpr int kMinSide = 100;
    static constexpr int kMaxSide = 4000;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowSizeCommand&, const WindowSizeCommand&) = default;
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

using Command = std::variant<TapCommand, DoubleTapCommand, DragCommand, SwipeCommand, TapOutsideCommand,
                             AppStateCommand, TimeScaleCommand, WindowSizeCommand, WaitCommand, WaitGoneCommand, ExpectNotCommand,
                             ScreenshotCommand, ConfigureCommand, SleepFramesCommand, ExitCommand>;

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
// A whole script; throws ScriptError naming the first bad line (also a second time-scale or
// window-size line).
std::vector<ScriptLine> parseScript(std::string_view text);

// A time scale as text: a finite number above 0 ("10", "2.5"); throws ScriptError. The module decides
// which scales it runs with.
double parseTimeScale(std::string_view text);
// The script's time-scale and window-size lines, if any.
std::optional<double> scriptTimeScale(const std::vector<ScriptLine>& script);
std::optional<WindowSizeCommand> scriptWindowSize(const std::vector<ScriptLine>& script);

const char* appStateName(AppState state);

// Where failure.png goes: the folder of the first screenshot the script asks for, else ".".
std::string failureScreenshotFolder(const std::vector<ScriptLine>& script);

}  // namespace kinlo::host
