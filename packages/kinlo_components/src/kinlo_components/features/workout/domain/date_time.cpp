#include "kinlo_components/features/workout/domain/date_time.h"

#include <date/date.h>

#include <cctype>
#include <sstream>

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

}  // namespace

DateTime DateTime::parse(std::string_view text) {
    // The date library reads fields of any width ("2024-1-2"), so the shape is checked here first and
    // the library then checks the calendar and the clock.
    if (!digits(text, 0, 4) || text.size() < 16 || text[4] != '-' || !digits(text, 5, 2) || text[7] != '-' ||
        !digits(text, 8, 2) || (text[10] != 'T' && text[10] != 't' && text[10] != ' ') ||
        !digits(text, 11, 2) || text[13] != ':' || !digits(text, 14, 2)) {
        refuse(text);
    }
    std::string normalized(text.substr(0, 10));
    normalized += 'T';
    normalized += text.substr(11, 5);
    std::size_t at = 16;
    if (at < text.size() && text[at] == ':') {
        if (!digits(text, at + 1, 2)) refuse(text);
        normalized += text.substr(at, 3);
        at += 3;
        if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
            std::size_t end = at + 1;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
            if (end == at + 1) refuse(text);
            normalized += '.';
            normalized += text.substr(at + 1, std::min<std::size_t>(end - at - 1, 6));
            at = end;
        }
    } else {
        normalized += ":00";
    }

    std::chrono::minutes offset{0};
    bool isUtc = false;
    if (at < text.size()) {
        const char zone = text[at];
        if ((zone == 'Z' || zone == 'z') && at + 1 == text.size()) {
            isUtc = true;
        } else if (zone == '+' || zone == '-') {
            const std::string_view rest = text.substr(at + 1);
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
            isUtc = true;
        } else {
            refuse(text);
        }
    }

    std::istringstream in(normalized);
    date::local_time<Micros> local;
    in >> date::parse("%Y-%m-%dT%H:%M:%S", local);
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) refuse(text);
    const std::chrono::sys_time<Micros> time{local.time_since_epoch() - offset};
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
