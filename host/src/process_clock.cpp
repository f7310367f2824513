#include "process_clock.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

namespace kinlo::host {

namespace {

double nowMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

}  // namespace

std::optional<unsigned long long> startTimeTicks(std::string_view statLine) {
    // The command name (field 2) is in parentheses and may hold spaces: count fields after the last ')'.
    const auto close = statLine.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = statLine.substr(close + 1);
    // Fields 3 onwards; starttime is field 22, the 20th after the ')'.
    for (int field = 3; field <= 22; ++field) {
        const auto begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos) return std::nullopt;
        rest = rest.substr(begin);
        const auto end = rest.find(' ');
        const std::string_view value = rest.substr(0, end);
        if (field == 22) {
            unsigned long long ticks = 0;
            const auto [ptr, error] = std::from_chars(value.data(), value.data() + value.size(), ticks);
            if (error != std::errc{} || ptr != value.data() + value.size()) return std::nullopt;
            return ticks;
        }
        if (end == std::string_view::npos) return std::nullopt;
        rest = rest.substr(end);
    }
    return std::nullopt;
}

double millisecondsSinceProcessStart() {
    if (const char* launched = std::getenv(kLaunchTimeVariable)) {
        long long ns = 0;
        const std::string_view text(launched);
        const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), ns);
        if (error == std::errc{} && ptr == text.data() + text.size() && ns > 0) {
            return nowMs(CLOCK_MONOTONIC) - double(ns) / 1e6;
        }
    }
    std::ifstream stat("/proc/self/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto ticks = startTimeTicks(line);
    if (!ticks) return -1;
    // The kernel counts the start time on the boot clock.
    return nowMs(CLOCK_BOOTTIME) - double(*ticks) * 1e3 / double(sysconf(_SC_CLK_TCK));
}

}  // namespace kinlo::host
