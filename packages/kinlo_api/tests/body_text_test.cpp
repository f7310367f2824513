/*
 * Pins how the charset of a response is read from its content type and how the body bytes become
 * UTF-8 with it. The first table checks charsetOf alone; the second runs decodeBodyText, where a
 * default charset comes in as well. Non-ASCII bytes are written as escapes, so the cases do not
 * depend on the encoding of the source.
 */
#include "kinlo_api/body_text.h"

#include <gtest/gtest.h>

namespace kinlo {
namespace {

struct CharsetCase {
    std::string contentType;
    std::string charset;
};

class CharsetOfTest : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(CharsetOfTest, ReadsTheCharsetParameter) {
    EXPECT_EQ(charsetOf(GetParam().contentType), GetParam().charset);
}

// The parameter name matches in any case but only as a whole, so notcharset yields nothing. Quotes
// and surrounding spaces are dropped, and the value keeps its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharsetOfTest,
    ::testing::Values(CharsetCase{"", ""}, CharsetCase{"application/json", ""},
                      CharsetCase{"application/json; charset=utf-8", "utf-8"},
                      CharsetCase{"text/html;CHARSET=\"ISO-8859-1\"", "ISO-8859-1"},
                      CharsetCase{"text/plain; format=flowed; charset = us-ascii ;x=y", "us-ascii"},
                      CharsetCase{"text/plain; notcharset=utf-8", ""}));

struct DecodeCase {
    const char* name;
    std::string body;
    std::string contentType;
    // Applies when contentType names no charset; a charset that is named but unknown is read as
    // Latin-1 instead.
    std::string defaultCharset;
    std::string text;
};

class DecodeBodyTextTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeBodyTextTest, DecodesToUtf8) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(decodeBodyText(c.body, c.contentType, c.defaultCharset), c.text);
}

// The Utf16Le body needs its explicit length of 4 because it contains zero bytes. The literals
// split before "b" keep that letter from being read as another hex digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeBodyTextTest,
    ::testing::Values(
        DecodeCase{"Utf8AsIs", "caf\xC3\xA9", "application/json; charset=utf-8", "ISO-8859-1",
                   "caf\xC3\xA9"},
        DecodeCase{"NoneNamedIsLatin1", "caf\xE9", "application/json", "ISO-8859-1", "caf\xC3\xA9"},
        DecodeCase{"NoContentTypeIsLatin1", "\xFF", "", "ISO-8859-1", "\xC3\xBF"},
        DecodeCase{"NamedLatin1", "caf\xE9", "text/plain; charset=iso-8859-1", "UTF-8",
                   "caf\xC3\xA9"},
        DecodeCase{"Windows1252", "\x80", "text/plain; charset=\"windows-1252\"", "ISO-8859-1",
                   "\xE2\x82\xAC"},
        DecodeCase{"Utf16Le", std::string("A\0\xE9\0", 4), "text/plain; charset=UTF-16LE",
                   "ISO-8859-1", "A\xC3\xA9"},
        DecodeCase{"ShiftJis", "\x83\x65", "text/plain; charset=Shift_JIS", "ISO-8859-1",
                   "\xE3\x83\x86"},
        DecodeCase{"MalformedUtf8Replaced", "a\xFF" "b", "text/plain; charset=UTF-8", "ISO-8859-1",
                   "a\xEF\xBF\xBD" "b"},
        DecodeCase{"UnknownCharsetFallsBackToLatin1", "caf\xE9", "text/plain; charset=x-nonsense",
                   "UTF-8", "caf\xC3\xA9"},
        DecodeCase{"DefaultUtf8", "caf\xC3\xA9", "application/json", "UTF-8", "caf\xC3\xA9"},
        DecodeCase{"Empty", "", "text/plain; charset=Shift_JIS", "ISO-8859-1", ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kinlo
