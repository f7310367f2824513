#include "script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <sstream>

namespace kinlo::host {

namespace {

constexpr std::string_view kSpace = " \t\r";

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void fail(const std::string& reason) { throw ScriptError(0, reason); }

// Reads `text` up to `end` (npos: to the end) with escapes; returns the decoded text and where it stopped.
std::pair<std::string, std::size_t> unescape(std::string_view text, std::size_t from, char end) {
    std::string out;
    std::size_t i = from;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (end != '\0' && c == end) return {out, i};
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 1 >= text.size()) fail("a backslash ends the line");
        switch (const char next = text[++i]) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            default: fail(std::string("unknown escape \\") + next);
        }
    }
    if (end != '\0') fail("a quoted text is not closed");
    return {out, i};
}

int parseNumber(std::string_view text, std::string_view what) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (!allDigits(text) || error != std::errc{} || end != text.data() + text.size()) {
        fail(std::string(what) + " must be a whole number, got \"" + std::string(text) + "\"");
    }
    return value;
}

struct SelectorWithTimeout {
    Selector selector;
    std::optional<std::chrono::milliseconds> timeout;
};

// The selector prefixes whose value is a text, which may be quoted.
constexpr std::string_view kTextPrefixes[] = {"text:", "contains:", "a11y:"};

// "text:<...> [timeout]" or "name:<...> [timeout]" for the wait commands.
SelectorWithTimeout parseWaitArguments(std::string_view rest) {
    std::optional<std::chrono::milliseconds> timeout;
    std::string_view selectorText = rest;
    std::size_t quoteAt = 0;
    for (const std::string_view prefix : kTextPrefixes) {
        if (rest.starts_with(prefix) && rest.substr(prefix.size()).starts_with('"')) quoteAt = prefix.size();
    }
    if (quoteAt > 0) {
        const auto [value, close] = unescape(rest, quoteAt + 1, '"');
        const std::string_view after = trim(rest.substr(close + 1));
        if (!after.empty()) timeout = std::chrono::milliseconds(parseNumber(after, "the timeout"));
        selectorText = rest.substr(0, close + 1);
    } else {
        const auto lastSpace = rest.find_last_of(kSpace);
        if (lastSpace != std::string_view::npos && allDigits(rest.substr(lastSpace + 1))) {
            timeout = std::chrono::milliseconds(parseNumber(rest.substr(lastSpace + 1), "the timeout"));
            selectorText = trim(rest.substr(0, lastSpace));
        }
    }
    return {parseSelector(selectorText), timeout};
}

// A decimal number, maybe negative ("-40", "12.5"); `what` names it in the error.
double parseDecimal(std::string_view text, std::string_view what) {
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
        fail(std::string(what) + " must be a number, got \"" + std::string(text) + "\"");
    }
    return value;
}

// "X,Y" with no spaces.
Point parsePoint(std::string_view text, std::string_view what) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) fail(std::string(what) + " must be X,Y, got \"" + std::string(text) + "\"");
    return {parseDecimal(text.substr(0, comma), what), parseDecimal(text.substr(comma + 1), what)};
}

// Splits off the last word: {what comes before it (trimmed), the word}.
std::pair<std::string_view, std::string_view> splitLastWord(std::string_view text) {
    text = trim(text);
    const auto space = text.find_last_of(kSpace);
    if (space == std::string_view::npos) return {{}, text};
    return {trim(text.substr(0, space)), text.substr(space + 1)};
}

std::pair<std::string_view, std::string_view> splitFirstWord(std::string_view text) {
    text = trim(text);
    const auto space = text.find_first_of(kSpace);
    if (space == std::string_view::npos) return {text, {}};
    return {text.substr(0, space), trim(text.substr(space))};
}

// A text or accessible name after its prefix: bare to the end, or quoted.
std::string parseTextValue(std::string_view value, std::string_view prefix) {
    std::string decoded;
    if (value.starts_with('"')) {
        const auto [text, close] = unescape(value, 1, '"');
        if (!trim(value.substr(close + 1)).empty()) fail("unexpected words after the quoted text");
        decoded = text;
    } else {
        decoded = unescape(value, 0, '\0').first;
    }
    if (decoded.empty()) fail(std::string(prefix) + " needs a text");
    return decoded;
}

Target parseTarget(std::string_view text) {
    text = trim(text);
    if (text.starts_with("point:")) return parsePoint(text.substr(6), "a point");
    return parseSelector(text);
}

// "<ITEM|POINT> to X,Y [steps N]" or "<ITEM|POINT> by DX,DY [steps N]".
DragCommand parseDrag(std::string_view rest) {
    DragCommand drag;
    std::string_view body = rest;
    if (const auto [before, last] = splitLastWord(body); !before.empty()) {
        if (const auto [start, word] = splitLastWord(before); word == "steps") {
            drag.steps = parseNumber(last, "the number of steps");
            if (drag.steps < 1 || drag.steps > DragCommand::kMaxSteps) {
                fail("a drag takes 1 to " + std::to_string(DragCommand::kMaxSteps) + " steps");
            }
            body = start;
        }
    }
    const auto [beforePoint, pointWord] = splitLastWord(body);
    const auto [fromText, mode] = splitLastWord(beforePoint);
    if (mode != "to" && mode != "by") fail("drag needs \"to X,Y\" or \"by DX,DY\" after where it starts");
    drag.end = mode == "to" ? DragCommand::End::to : DragCommand::End::by;
    drag.point = parsePoint(pointWord, mode == "to" ? "the end point" : "the offset");
    if (fromText.empty()) fail("drag needs where it starts: an item or point:X,Y");
    drag.from = parseTarget(fromText);
    return drag;
}

SwipeCommand parseSwipe(std::string_view rest) {
    const auto [word, over] = splitFirstWord(rest);
    SwipeCommand swipe;
    if (word == "up") swipe.direction = Direction::up;
    else if (word == "down") swipe.direction = Direction::down;
    else if (word == "left") swipe.direction = Direction::left;
    else if (word == "right") swipe.direction = Direction::right;
    else fail("swipe needs up, down, left or right, got \"" + std::string(word) + "\"");
    if (!over.empty()) swipe.over = parseSelector(over);
    return swipe;
}

AppState parseAppState(std::string_view word) {
    for (const AppState state : {AppState::active, AppState::inactive, AppState::suspended, AppState::hidden}) {
        if (word == appStateName(state)) return state;
    }
    fail("app-state needs active, inactive, suspended or hidden, got \"" + std::string(word) + "\"");
    return AppState::active;  // not reached
}

WindowSizeCommand parseWindowSize(std::string_view rest) {
    const auto x = rest.find('x');
    if (x == std::string_view::npos) fail("window-size needs <width>x<height>, got \"" + std::string(rest) + "\"");
    WindowSizeCommand size{parseNumber(rest.substr(0, x), "the width"), parseNumber(rest.substr(x + 1), "the height")};
    for (const int side : {size.width, size.height}) {
        if (side < WindowSizeCommand::kMinSide || side > WindowSizeCommand::kMaxSide) {
            fail("a window side is " + std::to_string(WindowSizeCommand::kMinSide) + " to " +
                 std::to_string(WindowSizeCommand::kMaxSide) + " pixels, got " + std::to_string(side));
        }
    }
    return size;
}

void requireNoArguments(std::string_view rest, std::string_view command) {
    if (!rest.empty()) fail(std::string(command) + " takes no arguments");
}

std::string requirePath(std::string_view rest, std::string_view command) {
    if (rest.empty()) fail(std::string(command) + " needs a file path");
    return std::string(rest);
}

}  // namespace

ScriptError::ScriptError(int line, const std::string& reason)
    : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + reason : reason),
      _line(line),
      _reason(reason) {}

std::string describe(const Selector& selector) {
    if (selector.kind == Selector::Kind::objectName) return "name " + selector.value;
    std::string shown;
    for (const char c : selector.value) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    const char* word = selector.kind == Selector::Kind::accessibleName ? "a11y"
                       : selector.kind == Selector::Kind::containedText ? "contains"
                                                                         : "text";
    return std::string(word) + " \"" + shown + "\"";
}

Selector parseSelector(std::string_view text) {
    text = trim(text);
    Selector selector;
    if (text.starts_with("text:")) {
        selector.kind = Selector::Kind::text;
        selector.value = parseTextValue(text.substr(5), "text:");
    } else if (text.starts_with("contains:")) {
        selector.kind = Selector::Kind::containedText;
        selector.value = parseTextValue(text.substr(9), "contains:");
    } else if (text.starts_with("a11y:")) {
        selector.kind = Selector::Kind::accessibleName;
        selector.value = parseTextValue(text.substr(5), "a11y:");
    } else if (text.starts_with("name:")) {
        selector.kind = Selector::Kind::objectName;
        selector.value = std::string(text.substr(5));
        if (selector.value.empty()) fail("name: needs an objectName");
        if (selector.value.find_first_of(kSpace) != std::string::npos) fail("an objectName has no spaces");
    } else {
        fail("expected text:<visible text>, contains:<part of a text>, name:<objectName> or a11y:<accessible "
             "name>, got \"" +
             std::string(text) + "\"");
    }
    return selector;
}

std::string describe(const Target& target) {
    if (const auto* selector = std::get_if<Selector>(&target)) return describe(*selector);
    const Point& point = std::get<Point>(target);
    std::ostringstream out;
    out << "point " << point.x << "," << point.y;
    return out.str();
}

const char* appStateName(AppState state) {
    switch (state) {
        case AppState::active: return "active";
        case AppState::inactive: return "inactive";
        case AppState::suspended: return "suspended";
        case AppState::hidden: return "hidden";
    }
    return "?";
}

double parseTimeScale(std::string_view text) {
    text = trim(text);
    if (text.empty()) fail("time-scale needs a factor");
    const double scale = parseDecimal(text, "the time scale");
    if (scale <= 0) fail("the time scale must be above 0, got \"" + std::string(text) + "\"");
    return scale;
}

std::optional<double> scriptTimeScale(const std::vector<ScriptLine>& script) {
    for (const ScriptLine& line : script) {
        if (const auto* scale = std::get_if<TimeScaleCommand>(&line.command)) return scale->scale;
    }
    return std::nullopt;
}

std::optional<WindowSizeCommand> scriptWindowSize(const std::vector<ScriptLine>& script) {
    for (const ScriptLine& line : script) {
        if (const auto* size = std::get_if<WindowSizeCommand>(&line.command)) return *size;
    }
    return std::nullopt;
}

Command parseCommand(std::string_view line) {
    line = trim(line);
    const auto space = line.find_first_of(kSpace);
    const std::string_view word = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view{} : trim(line.substr(space));

    if (word == "tap") return TapCommand{parseSelector(rest)};
    if (word == "double-tap") return DoubleTapCommand{parseSelector(rest)};
    if (word == "drag") return parseDrag(rest);
    if (word == "swipe") return parseSwipe(rest);
    if (word == "tap-outside") {
        if (rest.empty()) return TapOutsideCommand{};
        return TapOutsideCommand{parseSelector(rest)};
    }
    if (word == "background") {
        requireNoArguments(rest, word);
        return AppStateCommand{{AppState::inactive, AppState::suspended}};
    }
    if (word == "foreground") {
        requireNoArguments(rest, word);
        return AppStateCommand{{AppState::active}};
    }
    if (word == "app-state") return AppStateCommand{{parseAppState(rest)}};
    if (word == "time-scale") return TimeScaleCommand{parseTimeScale(rest)};
    if (word == "window-size") return parseWindowSize(rest);
    if (word == "wait") {
        auto [selector, timeout] = parseWaitArguments(rest);
        return WaitCommand{std::move(selector), timeout};
    }
    if (word == "waitgone") {
        auto [selector, timeout] = parseWaitArguments(rest);
        return WaitGoneCommand{std::move(selector), timeout};
    }
    if (word == "expect-not") return ExpectNotCommand{parseSelector(rest)};
    if (word == "screenshot") return ScreenshotCommand{requirePath(rest, word)};
    if (word == "configure") return ConfigureCommand{requirePath(rest, word)};
    if (word == "sleep-frames") {
        if (rest.empty()) fail("sleep-frames needs a number of frames");
        const int frames = parseNumber(rest, "the number of frames");
        if (frames < 1) fail("sleep-frames needs at least 1 frame");
        return SleepFramesCommand{frames};
    }
    if (word == "exit") {
        requireNoArguments(rest, word);
        return ExitCommand{};
    }
    fail("unknown command \"" + std::string(word) + "\"");
    return ExitCommand{};  // not reached
}

std::vector<ScriptLine> parseScript(std::string_view text) {
    std::vector<ScriptLine> script;
    int number = 0;
    // Directives say how the module starts: one of each.
    int timeScaleLine = 0;
    int windowSizeLine = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto newline = text.find('\n', start);
        const std::string_view raw =
            text.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
        ++number;
        const std::string_view line = trim(raw);
        if (!line.empty() && !line.starts_with('#')) {
            try {
                script.push_back({number, parseCommand(line)});
            } catch (const ScriptError& error) {
                throw ScriptError(number, error.reason());
            }
            const auto once = [&](int& seen, const char* directive) {
                if (seen != 0) {
                    throw ScriptError(number, std::string("a second ") + directive + " (the first is on line " +
                                                  std::to_string(seen) + ")");
                }
                seen = number;
            };
            if (std::holds_alternative<TimeScaleCommand>(script.back().command)) once(timeScaleLine, "time-scale");
            if (std::holds_alternative<WindowSizeCommand>(script.back().command)) once(windowSizeLine, "window-size");
        }
        if (newline == std::string_view::npos) break;
        start = newline + 1;
    }
    return script;
}

std::string failureScreenshotFolder(const std::vector<ScriptLine>& script) {
    for (const ScriptLine& line : script) {
        if (const auto* shot = std::get_if<ScreenshotCommand>(&line.command)) {
            const std::string folder = std::filesystem::path(shot->path).parent_path().string();
            return folder.empty() ? "." : folder;
        }
    }
    return ".";
}

}  // namespace kinlo::host
