#include "kinlo_components/features/workout/domain/json_string_to_int.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kinlo {

namespace {

std::int64_t parseOrZero(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return 0;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return 0;
    return value;
}

}  // namespace

std::int64_t JsonStringToInt::fromJson(json::Element value, std::string_view what) {
    switch (value.type()) {
        case simdjson::dom::element_type::INT64:
            return value.get_int64().value_unsafe();
        case simdjson::dom::element_type::UINT64:
            throw json::JsonError(std::string(what) + ": integer out of range");
        case simdjson::dom::element_type::DOUBLE: {
            const double number = std::trunc(value.get_double().value_unsafe());
            // 2^63 itself is out of range; every double below it converts exactly.
            if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) {
                throw json::JsonError(std::string(what) + ": integer out of range");
            }
            return static_cast<std::int64_t>(number);
        }
        case simdjson::dom::element_type::STRING:
            return parseOrZero(value.get_string().value_unsafe());
        default:
            throw json::JsonError(std::string(what) + ": expected a number or a string, got " +
                                  std::string(json::typeName(value)));
    }
}

nlohmann::ordered_json JsonStringToInt::toJson(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace kinlo
