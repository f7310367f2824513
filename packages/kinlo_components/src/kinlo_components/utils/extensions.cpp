#include "kinlo_components/utils/extensions.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <cmath>

namespace kinlo {

namespace {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// UnicodeString::fromUTF8 silently substitutes bad bytes; the checked conversion refuses them.
icu::UnicodeString decodeUtf8(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        throw FormatError("text is not valid UTF-8");
    }
    icu::UnicodeString result;
    status = U_ZERO_ERROR;
    UChar* buffer = result.getBuffer(length);
    u_strFromUTF8(buffer, length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
    result.releaseBuffer(U_SUCCESS(status) ? length : 0);
    if (U_FAILURE(status)) throw FormatError("text is not valid UTF-8");
    return result;
}

std::string encodeUtf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::uint8_t shadeComponent(std::uint8_t c, double d) {
    // std::round rounds halves away from zero.
    const double shifted = d >= 0 ? c + std::round((255 - c) * d) : c + std::round(c * d);
    return static_cast<std::uint8_t>(shifted);
}

}  // namespace

Color fromHex(std::string_view text) {
    std::string digits = (text.size() == 6 || text.size() == 7) ? "ff" : "";
    std::string rest(text);
    if (const auto hash = rest.find('#'); hash != std::string::npos) rest.erase(hash, 1);
    digits += rest;

    if (rest.empty()) throw FormatError("fromHex: \"" + std::string(text) + "\" holds no hexadecimal digits");
    // Unsigned arithmetic keeps exactly the low 32 bits of a longer number.
    std::uint32_t value = 0;
    for (char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0) {
            throw FormatError("fromHex: \"" + std::string(text) + "\" is not a hexadecimal colour");
        }
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return Color(value);
}

MaterialColor toMaterialColor(Color color) {
    MaterialColor swatch{color, {}};
    for (int i = 0; i < 10; ++i) {
        // Kept as 0.1 * i in double precision: the third strength is 0.30000000000000004, and
        // the tables depend on it.
        const double strength = i == 0 ? 0.05 : 0.1 * i;
        const double d = 0.5 - strength;
        swatch.shades[static_cast<std::size_t>(i)] = Color(
            0xFF000000u | static_cast<std::uint32_t>(shadeComponent(color.r(), d)) << 16 |
            static_cast<std::uint32_t>(shadeComponent(color.g(), d)) << 8 | shadeComponent(color.b(), d));
    }
    return swatch;
}

std::string toMinutesFormat(std::int64_t seconds) {
    if (seconds < 0) {
        throw std::invalid_argument("toMinutesFormat: seconds must not be negative, got " +
                                    std::to_string(seconds));
    }
    const std::int64_t rest = seconds % 60;
    return std::to_string(seconds / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

std::vector<std::string> controlledSplit(std::string_view text) {
    static constexpr std::string_view kPlaceholder = "{side}";
    const auto at = text.find(kPlaceholder);
    if (at == std::string_view::npos) return {std::string(text)};
    return {std::string(text.substr(0, at)), std::string(kPlaceholder),
            std::string(text.substr(at + kPlaceholder.size()))};
}

std::string toCapitalized(std::string_view text) {
    if (text.empty()) return {};
    const icu::UnicodeString decoded = decodeUtf8(text);
    const int32_t firstEnd = decoded.moveIndex32(0, 1);
    icu::UnicodeString first = decoded.tempSubString(0, firstEnd);
    icu::UnicodeString rest = decoded.tempSubString(firstEnd);
    first.toUpper(icu::Locale::getUS());
    rest.toLower(icu::Locale::getUS());
    return encodeUtf8(first.append(rest));
}

std::string toUpperCase(std::string_view text) {
    icu::UnicodeString decoded = decodeUtf8(text);
    decoded.toUpper(icu::Locale::getUS());
    return encodeUtf8(decoded);
}

std::string toTitleCase(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        const auto space = text.find(' ', start);
        result += toCapitalized(text.substr(start, space - start));
        if (space == std::string_view::npos) break;
        result += ' ';
        start = text.find_first_not_of(' ', space);
        if (start == std::string_view::npos) break;  // trailing spaces leave one space
    }
    return result;
}

}  // namespace kinlo
