#include "kinlo_api/body_text.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cctype>
#include <simdjson.h>

#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

namespace {

std::string_view trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool isUtf8Name(std::string_view charset) {
    const std::string name = lower(charset);
    return name == "utf-8" || name == "utf8";
}

bool isLatin1Name(std::string_view charset) {
    const std::string name = lower(charset);
    return name == "iso-8859-1" || name == "latin1" || name == "iso_8859-1" || name == "l1";
}

// Converts through ICU; false when ICU does not know the charset.
bool convertToUtf8(std::string_view bytes, const std::string& charset, std::string& out) {
    if (bytes.empty()) {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(charset.c_str(), &status);
        if (U_FAILURE(status)) return false;
        ucnv_close(converter);
        out.clear();
        return true;
    }
    const auto sourceLength = static_cast<int32_t>(bytes.size());
    UErrorCode status = U_ZERO_ERROR;
    const int32_t needed =
        ucnv_convert("UTF-8", charset.c_str(), nullptr, 0, bytes.data(), sourceLength, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
    out.assign(static_cast<std::size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    const int32_t written = ucnv_convert("UTF-8", charset.c_str(), out.data(), needed, bytes.data(),
                                         sourceLength, &status);
    if (U_FAILURE(status)) return false;
    out.resize(static_cast<std::size_t>(written));
    return true;
}

}  // namespace

std::string charsetOf(std::string_view contentType) {
    std::size_t start = contentType.find(';');
    while (start != std::string_view::npos) {
        const std::size_t end = contentType.find(';', start + 1);
        const std::string_view parameter =
            trim(contentType.substr(start + 1, end == std::string_view::npos ? end : end - start - 1));
        const std::size_t equals = parameter.find('=');
        if (equals != std::string_view::npos && lower(trim(parameter.substr(0, equals))) == "charset") {
            std::string_view value = trim(parameter.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return std::string(trim(value));
        }
        start = end;
    }
    return {};
}

std::string decodeBodyText(std::string_view body, std::string_view contentType,
                           std::string_view defaultCharset) {
    std::string charset = charsetOf(contentType);
    if (charset.empty()) charset = defaultCharset;
    if (isUtf8Name(charset) && simdjson::validate_utf8(body.data(), body.size())) {
        // Padded for the JSON reader, which then reads the text where it is.
        return json::paddedText(body);
    }
    if (isLatin1Name(charset)) return latin1ToUtf8(body);
    std::string text;
    if (convertToUtf8(body, charset, text)) return text;
    return latin1ToUtf8(body);
}

}  // namespace kinlo
