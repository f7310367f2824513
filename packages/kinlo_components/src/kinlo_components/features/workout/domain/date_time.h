#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

// A date-time of the workout records, read from and written as ISO-8601 text. A text with "Z" or an
// offset is an instant (kept in UTC, written back with "Z"); one without is a wall-clock time and is
// written back without a zone, as it came.
struct DateTime {
    // Microseconds since 1970-01-01T00:00:00 (UTC for an instant, the wall clock otherwise).
    std::chrono::sys_time<std::chrono::microseconds> time{};
    bool isUtc = true;

    // Any ISO-8601 date-time, extended or basic: "2024-03-01T08:30:00Z", "20240301T103000,25+0200",
    // "2024-061T08:30Z", "2024-W09-5T08". A calendar, ordinal or week date, "T" (or a space), hours
    // with optional minutes and seconds, a fraction of the last of them (digits beyond the
    // microsecond are dropped), then optionally "Z" or an offset (+hh:mm, +hhmm, +hh). Anything else
    // throws JsonError.
    static DateTime parse(std::string_view text);
    // "2024-03-01T08:30:00.000Z": milliseconds, or microseconds when there are any, and "Z" for UTC.
    std::string toIso8601() const;

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

namespace json {
// A required date-time member; `what` names it in the error.
DateTime requireDateTime(Element value, std::string_view what);
}  // namespace json

namespace debug_text {
inline std::string of(const DateTime& value) {
    return value.toIso8601();
}
}  // namespace debug_text

}  // namespace kinlo

template <>
struct std::hash<kinlo::DateTime> {
    std::size_t operator()(const kinlo::DateTime& value) const noexcept {
        return std::hash<long long>{}(value.time.time_since_epoch().count()) ^ (value.isUtc ? 0x9e37u : 0u);
    }
};
