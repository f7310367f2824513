/*
 * Parses both versions into three numbers and compares those rather than the text, so "6.05.1"
 * matches "6.5.1".
 */
#include "qt_version.h"

#include <array>
#include <charconv>
#include <optional>

namespace kinlo {

namespace {

std::optional<std::array<unsigned, 3>> parseRelease(std::string_view text) {
    std::array<unsigned, 3> parts{};
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            if (at == end || *at != '.') return std::nullopt;
            ++at;
        }
        // from_chars takes no sign or space, so "+4" and " 4" are refused as well.
        const auto [next, error] = std::from_chars(at, end, parts[i]);
        // Covers a missing number as well as one too large for unsigned.
        if (error != std::errc{}) return std::nullopt;
        at = next;
    }
    if (at != end) return std::nullopt;
    return parts;
}

}  // namespace

bool sameQtRelease(std::string_view built, std::string_view running) {
    const auto builtRelease = parseRelease(built);
    // Two empty optionals compare equal, so without the first test two malformed versions would
    // match.
    return builtRelease.has_value() && builtRelease == parseRelease(running);
}

}  // namespace kinlo
