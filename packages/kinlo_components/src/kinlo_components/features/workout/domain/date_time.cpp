#include "kinlo_components/features/workout/domain/date_time.h"

#include <date/date.h>
#include <date/iso_week.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>

namespace kinlo {

namespace {

using Micros = std::chrono::microseconds;

[[noreturn]] void refuse(std::string_view text) {
    throw json::JsonError("not an ISO-8601 date-time: \"" + std::string(text) + "\"");
}

bool digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return false;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

int number(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

bool isZone(char c) { return c == 'Z' || c == 'z' || c == '+' || c == '-'; }

// The day of a calendar date (2024-03-01, 20240301), an ordinal date (2024-061, 2024061) or a week
// date (2024-W09-5, 2024W095), in the extended or the basic format.
std::optional<date::sys_days> dayOf(std::string_view d) {
    if (!digits(d, 0, 4)) return std::nullopt;
    const date::year year{number(d, 0, 4)};
    const auto calendar = [&](std::size_t m, std::size_t day) -> std::optional<date::sys_days> {
        const date::year_month_day ymd{year, date::month(static_cast<unsigned>(number(d, m, 2))),
                                       date::day(static_cast<unsigned>(number(d, day, 2)))};
        if (!ymd.ok()) return std::nullopt;
        return date::sys_days{ymd};
    };
    const auto ordinal = [&](std::size_t at) -> std::optional<date::sys_days> {
        const int day = number(d, at, 3);
        if (day < 1 || day > (year.is_leap() ? 366 : 365)) return std::nullopt;
        return date::sys_days{year / date::January / 1} + date::days{day - 1};
    };
    const auto week = [&](std::size_t at, std::size_t weekday) -> std::optional<date::sys_days> {
        const iso_week::year_weeknum_weekday ywd{
            iso_week::year{number(d, 0, 4)}, iso_week::weeknum(static_cast<unsigned>(number(d, at, 2))),
            iso_week::weekday(static_cast<unsigned>(number(d, weekday, 1)))};
        if (!ywd.ok()) return std::nullopt;
        return date::sys_days{ywd};
    };
    switch (d.size()) {
        case 10:
            if (d[4] == '-' && d[7] == '-' && digits(d, 5, 2) && digits(d, 8, 2)) return calendar(5, 8);
            if (d[4] == '-' && d[5] == 'W' && d[8] == '-' && digits(d, 6, 2) && digits(d, 9, 1))
                return week(6, 9);
            break;
        case 8:
            if (digits(d, 4, 4)) return calendar(4, 6);
            if (d[4] == '-' && digits(d, 5, 3)) return ordinal(5);
            if (d[4] == 'W' && digits(d, 5, 3)) return week(5, 7);
            break;
        case 7:
            if (digits(d, 4, 3)) return ordinal(4);
            break;
        default:
            break;
    }
    return std::nullopt;
}

// The time of day of hh, hh:mm, hh:mm:ss or hh, hhmm, hhmmss, the last with an optional fraction
// ("." or ","; digits beyond the microsecond are dropped); 24:00 is the end of the day and :60 the
// leap second of a day's last minute, each read as the instant after.
std::optional<Micros> timeOf(std::string_view t) {
    if (!digits(t, 0, 2)) return std::nullopt;
    std::array<int, 3> fields = {number(t, 0, 2), 0, 0};
    std::size_t count = 1;
    std::size_t at = 2;
    const bool extended = at < t.size() && t[at] == ':';
    while (count < 3 && at < t.size() && t[at] != '.' && t[at] != ',') {
        if (extended && t[at++] != ':') return std::nullopt;
        if (!digits(t, at, 2)) return std::nullopt;
        fields.at(count++) = number(t, at, 2);
        at += 2;
    }
    std::int64_t fraction = 0;
    std::int64_t scale = 1;
    if (at < t.size()) {
        if (t[at] != '.' && t[at] != ',') return std::nullopt;
        std::size_t end = ++at;
        while (end < t.size() && std::isdigit(static_cast<unsigned char>(t[end]))) ++end;
        if (end == at || end != t.size()) return std::nullopt;
        for (std::size_t i = at; i < std::min(end, at + 9); ++i) {
            fraction = fraction * 10 + (t[i] - '0');
            scale *= 10;
        }
    }
    const auto [hours, minutes, seconds] = fields;
    if (minutes > 59 || seconds > 60 || hours > 24) return std::nullopt;
    if (hours == 24 && (minutes != 0 || seconds != 0 || fraction != 0)) return std::nullopt;
    if (seconds == 60 && minutes != 59) return std::nullopt;
    constexpr std::array<std::int64_t, 3> kUnits = {3'600'000'000, 60'000'000, 1'000'000};
    return Micros{hours * kUnits[0] + minutes * kUnits[1] + seconds * kUnits[2] +
                  fraction * kUnits.at(count - 1) / scale};
}

}  // namespace

DateTime DateTime::parse(std::string_view text) {
    const std::size_t split = text.find_first_of("Tt ");
    if (split == std::string_view::npos) refuse(text);
    const std::optional<date::sys_days> day = dayOf(text.substr(0, split));
    std::size_t zoneAt = split + 1;
    while (zoneAt < text.size() && !isZone(text[zoneAt])) ++zoneAt;
    const std::optional<Micros> clock = timeOf(text.substr(split + 1, zoneAt - split - 1));
    if (!day || !clock) refuse(text);

    std::chrono::minutes offset{0};
    bool isUtc = false;
    if (zoneAt < text.size()) {
        const char zone = text[zoneAt];
        const std::string_view rest = text.substr(zoneAt + 1);
        if (zone == 'Z' || zone == 'z') {
            if (!rest.empty()) refuse(text);
        } else {
            int hours = 0;
            int minutes = 0;
            if (rest.size() == 2 && digits(rest, 0, 2)) {
                hours = number(rest, 0, 2);
            } else if (rest.size() == 4 && digits(rest, 0, 4)) {
                hours = number(rest, 0, 2);
                minutes = number(rest, 2, 2);
            } else if (rest.size() == 5 && digits(rest, 0, 2) && rest[2] == ':' && digits(rest, 3, 2)) {
                hours = number(rest, 0, 2);
                minutes = number(rest, 3, 2);
            } else {
                refuse(text);
            }
            if (hours > 23 || minutes > 59) refuse(text);
            offset = std::chrono::hours{hours} + std::chrono::minutes{minutes};
            if (zone == '-') offset = -offset;
        }
        isUtc = true;
    }

    const std::chrono::sys_time<Micros> time{*day + *clock - offset};
    // An offset can carry the instant out of four-digit years, where the written form would no
    // longer read back.
    const date::year year = date::year_month_day(std::chrono::floor<date::days>(time)).year();
    if (year < date::year{0} || year > date::year{9999}) refuse(text);
    return DateTime{time, isUtc};
}

std::string DateTime::toIso8601() const {
    using namespace std::chrono;
    const bool wholeMillis = time.time_since_epoch() % milliseconds{1} == Micros{0};
    std::string out =
        wholeMillis ? date::format("%FT%T", floor<milliseconds>(time)) : date::format("%FT%T", time);
    if (isUtc) out += 'Z';
    return out;
}

namespace json {
DateTime requireDateTime(Element value, std::string_view what) {
    const std::string text = requireString(value, what);
    try {
        return DateTime::parse(text);
    } catch (const JsonError& error) {
        throw JsonError(std::string(what) + (what.empty() ? "" : ": ") + error.what());
    }
}
}  // namespace json

}  // namespace kinlo
