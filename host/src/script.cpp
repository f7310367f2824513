#include "script.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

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

// "text:<...> [timeout]" or "name:<...> [timeout]" for the wait commands.
SelectorWithTimeout parseWaitArguments(std::string_view rest) {
    std::optional<std::chrono::milliseconds> timeout;
    std::string_view selectorText = rest;
    const bool quoted = rest.starts_with("text:\"");
    if (quoted) {
        const auto [value, close] = unescape(rest, 6, '"');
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
    return "text \"" + shown + "\"";
}

Selector parseSelector(std::string_view text) {
    text = trim(text);
    Selector selector;
    if (text.starts_with("text:")) {
        selector.kind = Selector::Kind::text;
        const std::string_view value = text.substr(5);
        if (value.starts_with('"')) {
            const auto [decoded, close] = unescape(value, 1, '"');
            if (!trim(value.substr(close + 1)).empty()) fail("unexpected words after the quoted text");
            selector.value = decoded;
        } else {
            selector.value = unescape(value, 0, '\0').first;
        }
        if (selector.value.empty()) fail("text: needs a text");
    } else if (text.starts_with("name:")) {
        selector.kind = Selector::Kind::objectName;
        selector.value = std::string(text.substr(5));
        if (selector.value.empty()) fail("name: needs an objectName");
        if (selector.value.find_first_of(kSpace) != std::string::npos) fail("an objectName has no spaces");
    } else {
        fail("expected text:<visible text> or name:<objectName>, got \"" + std::string(text) + "\"");
    }
    return selector;
}

Command parseCommand(std::string_view line) {
    line = trim(line);
    const auto space = line.find_first_of(kSpace);
    const std::string_view word = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view{} : trim(line.substr(space));

    if (word == "tap") return TapCommand{parseSelector(rest)};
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
        if (!rest.empty()) fail("exit takes no arguments");
        return ExitCommand{};
    }
    fail("unknown command \"" + std::string(word) + "\"");
    return ExitCommand{};  // not reached
}

std::vector<ScriptLine> parseScript(std::string_view text) {
    std::vector<ScriptLine> script;
    int number = 0;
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
