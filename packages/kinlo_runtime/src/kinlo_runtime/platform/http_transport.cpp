#include "kinlo_runtime/platform/http_transport.h"

#include <algorithm>
#include <string_view>

namespace kinlo {

namespace {

// tchar of RFC 9110: letters, digits and !#$%&'*+-.^_`|~
bool isToken(std::string_view text) {
    constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
               kSymbols.find(c) != std::string_view::npos;
    });
}

bool isFieldValue(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
}

}  // namespace

void requireSendable(const HttpRequest& request) {
    if (!isToken(request.method)) throw HttpTransportError("request refused: the method is not a token");
    for (const HttpHeader& header : request.headers) {
        if (!isToken(header.name)) throw HttpTransportError("request refused: a header name is not a token");
        if (!isFieldValue(header.value)) {
            throw HttpTransportError("request refused: header \"" + header.name +
                                     "\" holds a control character");
        }
    }
}

}  // namespace kinlo
