/*
 * Checks the strict JSON layer from text to typed values: parsing, member readers, array decoding
 * and conversion to nlohmann's ordered JSON. A test parses a text into a Document, takes its root,
 * and passes that to the readers or to toOrderedJson. Reader results are turned into text by
 * show(), so one table can cover several value types and error messages alike. Failures are
 * expected as JsonError, and the reader and array tests also pin the message, since it names the
 * key or index at fault.
 */
#include "kinlo_runtime/json/strict_json.h"

#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>

namespace kinlo::json {
namespace {

// Brings results of different types into one comparable text form. Strings get quotes, so the text
// 7 shows as '7' and the number as 7, and a string "none" cannot be mistaken for an absent value.
// Booleans have their own branch because a stream would print 1 or 0.
template <class T>
std::string show(const std::optional<T>& value) {
    if (!value) return "none";
    if constexpr (std::is_same_v<T, std::string>) {
        return "'" + *value + "'";
    } else if constexpr (std::is_same_v<T, bool>) {
        return *value ? "true" : "false";
    } else {
        // The stream keeps its default precision of six significant digits, so
        // 18446744073709551615 read as a double shows as 1.84467e+19. Rows with doubles can't tell
        // apart values that differ beyond that.
        std::ostringstream out;
        out << *value;
        return out.str();
    }
}

// One reader applied to one member of a parsed object; `expected` is the shown result, or the error text.
struct MemberCase {
    std::string name;
    std::string text;
    std::function<std::string(Object)> read;
    std::string expected;
    bool fails = false;
};

// Makes GoogleTest print the case name instead of a dump of the object's bytes.
std::ostream& operator<<(std::ostream& out, const MemberCase& c) {
    return out << c.name;
}

class MemberReaders : public ::testing::TestWithParam<MemberCase> {};

// A failing case must fail in the reader: parsing and taking the root happen outside the try
// block, so an error there fails the test instead of passing for the expected one.
TEST_P(MemberReaders, ReadOrFailWithTheKey) {
    const auto& c = GetParam();
    auto document = Document::parse(c.text);
    auto object = requireObject(document.root(), "root");
    if (c.fails) {
        try {
            auto shown = c.read(object);
            // Reached only when the reader returned a value; the value is printed to show what was
            // wrongly accepted.
            FAIL() << "expected an error, read " << shown;
        } catch (const JsonError& error) {
            // Compares the text, not pointers, because `expected` is a std::string. The whole
            // message must match, key included.
            EXPECT_EQ(error.what(), c.expected);
        }
    } else {
        EXPECT_EQ(c.read(object), c.expected);
    }
}

// These readers fix the key they look up, so a row that uses one must spell its member the same
// way. Required values are wrapped in an optional only so that show() can take them.
auto reqString = [](Object o) { return show(std::optional(requireString(o, "user_id"))); };
auto optString = [](Object o) { return show(optionalString(o, "user_id")); };
auto reqInt = [](Object o) { return show(std::optional(requireInt(o, "id"))); };
auto optInt = [](Object o) { return show(optionalInt(o, "id")); };
auto reqDouble = [](Object o) { return show(std::optional(requireDouble(o, "x"))); };
auto reqBool = [](Object o) { return show(std::optional(requireBool(o, "flag"))); };
auto optBool = [](Object o) { return show(optionalBool(o, "flag")); };

// The rows pin three rules. Null counts as missing, which is an error for required members and
// none or the fallback for the others. A present value of the wrong type fails even where the
// member is optional or has a fallback. An integer must be written as one: 7.0 and 1e3 are
// refused, -2^63 is still read, and 9223372036854775808, one past the largest int64, is out of
// range. Doubles are looser and take integers too.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemberReaders,
    ::testing::Values(
        MemberCase{"StringPresent", R"({"user_id":"u-1"})", reqString, "'u-1'"},
        MemberCase{"StringWrongType", R"({"user_id":12})", reqString, "user_id: expected a string", true},
        MemberCase{"StringMissing", R"({})", reqString, "user_id: missing", true},
        MemberCase{"RequiredNullIsMissing", R"({"user_id":null})", reqString, "user_id: missing", true},
        MemberCase{"OptionalNullIsNone", R"({"user_id":null})", optString, "none"},
        MemberCase{"OptionalMissingIsNone", R"({"other":"x"})", optString, "none"},
        MemberCase{"OptionalWrongTypeFails", R"({"user_id":true})", optString, "user_id: expected a string",
                   true},
        MemberCase{"IntPresent", R"({"id":7})", reqInt, "7"},
        MemberCase{"IntNegativeLimit", R"({"id":-9223372036854775808})", reqInt, "-9223372036854775808"},
        MemberCase{"IntWithFraction", R"({"id":7.0})", reqInt, "id: expected an integer", true},
        MemberCase{"IntWithExponent", R"({"id":1e3})", reqInt, "id: expected an integer", true},
        MemberCase{"IntAsText", R"({"id":"7"})", reqInt, "id: expected an integer", true},
        MemberCase{"IntBeyondInt64", R"({"id":9223372036854775808})", reqInt, "id: integer out of range",
                   true},
        MemberCase{"OptionalIntNull", R"({"id":null})", optInt, "none"},
        MemberCase{"OptionalIntFraction", R"({"id":2.5})", optInt, "id: expected an integer", true},
        MemberCase{"DoubleFromInteger", R"({"x":3})", reqDouble, "3"},
        MemberCase{"DoubleFromFraction", R"({"x":-2.5})", reqDouble, "-2.5"},
        MemberCase{"DoubleFromUnsigned", R"({"x":18446744073709551615})", reqDouble, "1.84467e+19"},
        MemberCase{"DoubleAsText", R"({"x":"3"})", reqDouble, "x: expected a number", true},
        MemberCase{"BoolPresent", R"({"flag":false})", reqBool, "false"},
        MemberCase{"BoolFromNumber", R"({"flag":1})", reqBool, "flag: expected a boolean", true},
        MemberCase{"OptionalBoolNull", R"({"flag":null})", optBool, "none"},
        MemberCase{"StringOrFallback", R"({})",
                   [](Object o) { return show(std::optional(stringOr(o, "name", "fallback"))); },
                   "'fallback'"},
        MemberCase{"IntOrPresent", R"({"n":4})",
                   [](Object o) { return show(std::optional(intOr(o, "n", 9))); }, "4"},
        MemberCase{"BoolOrNull", R"({"b":null})",
                   [](Object o) { return show(std::optional(boolOr(o, "b", true))); }, "true"},
        MemberCase{"DoubleOrWrongType", R"({"d":[]})",
                   [](Object o) { return show(std::optional(doubleOr(o, "d", 1.0))); },
                   "d: expected a number", true},
        MemberCase{"ValueOrPicksTheReaderByType", R"({"n":3,"s":"t","b":true,"d":1})",
                   [](Object o) {
                       // The type of the fallback chooses the reader: 0 reads an integer, a string
                       // literal a string, false a boolean and 0.5 a double. The parts join as 3,
                       // 't', true, 1 and 9, where the 1 is the double and the 9 the fallback for
                       // the missing key, giving 3't'true19.
                       return show(std::optional(valueOr(o, "n", 0))) +
                              show(std::optional(valueOr(o, "s", ""))) +
                              show(std::optional(valueOr(o, "b", false))) +
                              show(std::optional(valueOr(o, "d", 0.5))) +
                              show(std::optional(valueOr(o, "missing", 9)));
                   },
                   "3't'true19"},
        MemberCase{"ValueOrStillChecksTheType", R"({"n":3.5})",
                   [](Object o) { return show(std::optional(valueOr(o, "n", 0))); }, "n: expected an integer",
                   true},
        MemberCase{"ObjectWrongType", R"({"theme":[]})",
                   [](Object o) { return show(std::optional(requireObject(o, "theme").size())); },
                   "theme: expected an object", true},
        MemberCase{"OptionalArrayNull", R"({"list":null})",
                   [](Object o) { return optionalArray(o, "list") ? "some" : "none"; }, "none"},
        MemberCase{"OptionalArrayWrongType", R"({"list":{}})",
                   [](Object o) { return optionalArray(o, "list") ? "some" : "none"; },
                   "list: expected an array", true}),
    [](const auto& info) { return info.param.name; });

struct BadText {
    std::string name;
    std::string text;
};

class InvalidDocuments : public ::testing::TestWithParam<BadText> {};

// Each bad text goes through both entry points, and in-place parsing is tried with and without
// padding, so no route may be more lenient than the others.
TEST_P(InvalidDocuments, AreJsonErrors) {
    EXPECT_THROW(Document::parse(GetParam().text), JsonError);
    // Read where it is, and copied first for want of padding: the same checks.
    EXPECT_THROW(Document::parseInPlace(paddedText(GetParam().text)), JsonError);
    EXPECT_THROW(Document::parseInPlace(std::string(GetParam().text)), JsonError);
}

// TooDeep closes all its brackets, so depth is its only fault. HugeNumber is well-formed JSON, but
// 1e400 lies beyond the range of a double. The bytes ff and fe cannot occur in UTF-8.
INSTANTIATE_TEST_SUITE_P(Cases, InvalidDocuments,
                         ::testing::Values(BadText{"Empty", ""}, BadText{"Whitespace", "  \n"},
                                           BadText{"Unclosed", "{\"a\":1"}, BadText{"TrailingComma", "[1,]"},
                                           BadText{"BareWord", "nul"}, BadText{"Trailing", "{} x"},
                                           BadText{"InvalidUtf8", "\"\xff\xfe\""},
                                           BadText{"HugeNumber", "1e400"}, BadText{"SingleQuotes", "{'a':1}"},
                                           BadText{"TooDeep", std::string(Document::kMaxDepth + 1, '[') +
                                                                  std::string(Document::kMaxDepth + 1, ']')}),
                         [](const auto& info) { return info.param.name; });

// Together with the TooDeep case, which has one level more, this fixes the limit as inclusive:
// kMaxDepth levels are read, kMaxDepth + 1 are not.
TEST(Document, NestingUpToTheLimitIsRead) {
    auto text = std::string(Document::kMaxDepth, '[') + std::string(Document::kMaxDepth, ']');
    auto document = Document::parse(text);
    EXPECT_TRUE(document.root().is_array());
}

TEST(Document, APaddedTextReadsAsTheSameTextCopied) {
    const std::string text = R"({"name":"kept","n":[1,2.5,"\u00e9"]})";
    // Kept in a named variable declared before the in-place document, so the text outlives the
    // document that may read from it.
    const std::string padded = paddedText(text);
    // The padding must not become part of the string's value or length.
    EXPECT_EQ(padded, text);
    const auto inPlace = Document::parseInPlace(padded);
    // The temporary Document lives until the end of this full expression, long enough for its root
    // to be converted.
    EXPECT_EQ(toOrderedJson(inPlace.root()), toOrderedJson(Document::parse(text).root()));
    const auto deep = std::string(Document::kMaxDepth, '[') + std::string(Document::kMaxDepth, ']');
    EXPECT_TRUE(Document::parseInPlace(paddedText(deep)).root().is_array());
}

// A parser that recursed once per bracket could exhaust the stack on a million of them and crash;
// the failure has to arrive as an exception.
TEST(Document, HostileNestingFailsWithoutOverflowingTheStack) {
    std::string text(1'000'000, '[');
    EXPECT_THROW(Document::parse(text), JsonError);
}

TEST(Document, RootSurvivesAMove) {
    auto first = Document::parse(R"({"name":"kept"})");
    Document moved = std::move(first);
    // Parsing again after the move would expose a moved root that still depended on state shared
    // between documents, because the name would no longer read as kept.
    auto other = Document::parse(R"({"name":"other"})");
    EXPECT_EQ(requireString(requireObject(moved.root(), "root"), "name"), "kept");
}

// Indexes count from zero, so the third entry is items[2]. The array helper puts that prefix in
// front of the message from the element's decoder, which names the member.
TEST(DecodeArray, NamesTheFailingIndex) {
    auto document = Document::parse(R"({"items":[{"name":"a"},{"name":"b"},{"name":3}]})");
    auto object = requireObject(document.root(), "root");
    auto decodeName = [](Element e) { return requireString(requireObject(e, {}), "name"); };
    try {
        decodeArrayMember(object, "items", decodeName);
        FAIL() << "expected an error";
    } catch (const JsonError& error) {
        EXPECT_STREQ(error.what(), "items[2]: name: expected a string");
    }
}

// Null and an absent key both give an empty vector, but only through the OrEmpty variant; the
// plain one throws on the same null.
TEST(DecodeArray, DecodesInOrderAndTreatsNullAsEmpty) {
    auto document = Document::parse(R"({"ids":[3,1,2],"none":null})");
    auto object = requireObject(document.root(), "root");
    auto asInt = [](Element e) { return requireInt(e, {}); };
    EXPECT_EQ(decodeArrayMember(object, "ids", asInt), (std::vector<std::int64_t>{3, 1, 2}));
    EXPECT_TRUE(decodeArrayMemberOrEmpty(object, "none", asInt).empty());
    EXPECT_TRUE(decodeArrayMemberOrEmpty(object, "absent", asInt).empty());
    EXPECT_THROW(decodeArrayMember(object, "none", asInt), JsonError);
}

// Each array level adds its own prefix as the error passes outwards, so the outermost comes first.
// The text "x" is the second entry of the second row, hence rows[1] and then row[1].
TEST(DecodeArray, NestedFailuresNameEveryLevel) {
    auto document = Document::parse(R"([[1,2],[3,"x"]])");
    auto decodeRow = [](Element row) {
        return decodeArray(requireArray(row, {}), "row", [](Element e) { return requireInt(e, {}); });
    };
    try {
        decodeArray(requireArray(document.root(), "rows"), "rows", decodeRow);
        FAIL() << "expected an error";
    } catch (const JsonError& error) {
        EXPECT_STREQ(error.what(), "rows[1]: row[1]: expected an integer");
    }
}

// Keys stay in source order, not sorted. 7.0 must remain a float rather than become 7, and
// 18446744073709551615, the largest unsigned 64-bit value, must not be squeezed into a signed
// integer or a double. The escaped character comes back as plain UTF-8, since dump() leaves
// non-ASCII text unescaped by default.
TEST(ToOrderedJson, KeepsKeyOrderAndNumberKinds) {
    const std::string text =
        R"({"z":1,"a":[true,null,1.5,"s\u00e9",-3],"m":{"y":7.0,"b":18446744073709551615},"e":{}})";
    auto value = toOrderedJson(Document::parse(text).root());
    EXPECT_EQ(value.dump(),
              R"({"z":1,"a":[true,null,1.5,"sé",-3],"m":{"y":7.0,"b":18446744073709551615},"e":{}})");
    EXPECT_TRUE(value["z"].is_number_integer());
    EXPECT_TRUE(value["m"]["y"].is_number_float());
    EXPECT_TRUE(value["m"]["b"].is_number_unsigned());
}

// The later value is dropped, not merged or moved: `a` keeps both its value 1 and its place before
// `b`. The same rule holds inside the nested object.
TEST(ToOrderedJson, DuplicateKeysKeepTheFirstMember) {
    auto value = toOrderedJson(Document::parse(R"({"a":1,"b":2,"a":3,"c":{"x":1,"x":2}})").root());
    EXPECT_EQ(value.dump(), R"({"a":1,"b":2,"c":{"x":1}})");
}

// CPU time of this thread: other processes on a loaded machine do not count against a bound.
std::chrono::nanoseconds threadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// A host may send a theme with very many keys; the conversion runs on the UI thread, so it must stay
// linear. 100k keys take a few milliseconds when linear (a third of a second under the sanitizers in
// a debug build), and many seconds when each insert searches the keys before it.
TEST(ToOrderedJson, ManyKeysConvertInLinearTime) {
    constexpr int kKeys = 100000;
    std::string text = "{";
    for (int i = 0; i < kKeys; ++i) {
        if (i) text += ',';
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i);
    }
    text += '}';
    // Parsed before the clock is read, so the bound below covers the conversion alone.
    const auto document = Document::parse(text);

    const auto start = threadCpuTime();
    const auto value = toOrderedJson(document.root());
    const auto took = threadCpuTime() - start;

    // An assertion rather than an expectation, because the next checks read the first and last
    // entries and need them to exist.
    ASSERT_EQ(value.size(), static_cast<std::size_t>(kKeys));
    EXPECT_EQ(value.begin().key(), "k0");
    // An ordered_json object is stored as a vector of pairs, so back() reaches the last key
    // directly and shows that order held to the end.
    EXPECT_EQ(value.get_ref<const nlohmann::ordered_json::object_t&>().back().first, "k99999");
    EXPECT_LT(took, std::chrono::seconds(1));
}

TEST(ToOrderedJson, RereadingAHeldValueGivesTheSameValue) {
    // nlohmann reads a brace list as an object when each entry is a pair that starts with a
    // string, so `held` and its member `a` are both objects, with `b` deliberately ahead of `a`.
    nlohmann::ordered_json held = {{"b", 1}, {"a", {{"c", "text"}, {"d", 2.25}}}};
    auto document = Document::fromJson(held);
    EXPECT_EQ(toOrderedJson(document.root()), held);
    EXPECT_EQ(requireInt(requireObject(document.root(), "root"), "b"), 1);
}

}  // namespace
}  // namespace kinlo::json
