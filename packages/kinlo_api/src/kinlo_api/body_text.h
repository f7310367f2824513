#pragma once

#include <string>
#include <string_view>

namespace kinlo {

inline constexpr std::string_view kLatin1 = "ISO-8859-1";
inline constexpr std::string_view kUtf8 = "UTF-8";

// The charset parameter of a Content-Type value ("text/plain; charset=\"UTF-8\"" gives "UTF-8"),
// unquoted; empty when none is named.
std::string charsetOf(std::string_view contentType);

// The body bytes as UTF-8 text, decoded by the charset that `contentType` names, or by
// `defaultCharset` when it names none. A charset this system does not know decodes as Latin-1,
// which accepts any bytes; malformed sequences become U+FFFD, so the result is always valid UTF-8.
std::string decodeBodyText(std::string_view body, std::string_view contentType,
                           std::string_view defaultCharset = kLatin1);

}  // namespace kinlo
