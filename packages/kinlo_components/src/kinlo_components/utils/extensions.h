#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kinlo_components/utils/color.h"

namespace kinlo {

// A text that does not have the form an operation reads (a colour, UTF-8).
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads "#RRGGBB", "RRGGBB", "#AARRGGBB" or "AARRGGBB"; a 6- or 7-character text gets full opacity.
// Any other length is read as it stands ("#FFF" is 0x00000FFF). Only the first "#" is removed,
// wherever it is. Throws FormatError when what remains is not hexadecimal digits.
Color fromHex(std::string_view text);

// The ten-shade swatch of `color`: lighter shades below 500, darker above, 500 the colour opaque.
MaterialColor toMaterialColor(Color color);

// "m:ss" of a number of seconds: 125 gives "2:05", 3600 gives "60:00". Throws std::invalid_argument
// for a negative number.
std::string toMinutesFormat(std::int64_t seconds);

// Splits at the first "{side}": before, "{side}", after. Without the placeholder, the text alone.
std::vector<std::string> controlledSplit(std::string_view text);

// First character (code point) in upper case, the rest in lower case. Throws FormatError on text
// that is not UTF-8.
std::string toCapitalized(std::string_view text);

// The whole text in upper case (US English rules). Throws FormatError on text that is not UTF-8.
std::string toUpperCase(std::string_view text);
// Runs of spaces become one space and every space-separated word is capitalised.
std::string toTitleCase(std::string_view text);

}  // namespace kinlo
