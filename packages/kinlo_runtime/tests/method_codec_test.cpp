#include "kinlo_runtime/channel/method_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kinlo {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::initializer_list<int> list) {
    Bytes out;
    for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes textBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

EncodableValue nested(int depth) {
    EncodableValue value;
    for (int i = 1; i < depth; ++i) value = EncodableList{value};
    return value;
}

Bytes nestedBytes(int depth) {
    Bytes out;
    for (int i = 1; i < depth; ++i) out = out + bytesOf({12, 1});
    return out + bytesOf({0});
}

// Values whose exact bytes the host relies on.
struct Golden {
    std::string name;
    EncodableValue value;
    Bytes bytes;
};

class GoldenEncoding : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenEncoding, EncodesToTheseBytesAndBack) {
    const auto& c = GetParam();
    EXPECT_EQ(encodeValue(c.value), c.bytes);
    EXPECT_EQ(decodeValue(c.bytes), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoldenEncoding,
    ::testing::Values(
        Golden{"Null", EncodableValue(), bytesOf({0})}, Golden{"True", true, bytesOf({1})},
        Golden{"False", false, bytesOf({2})},
        Golden{"Int32", std::int32_t{-2}, bytesOf({3, 0xfe, 0xff, 0xff, 0xff})},
        Golden{"Int64", std::int64_t{0x0102030405060708}, bytesOf({4, 8, 7, 6, 5, 4, 3, 2, 1})},
        Golden{"DoubleAligned", 1.0, bytesOf({6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f})},
        Golden{"String", "hi", bytesOf({7, 2, 'h', 'i'})},
        Golden{"Utf8String", "é", bytesOf({7, 2, 0xc3, 0xa9})},
        Golden{"Size253InOneByte", std::string(253, 'a'),
               bytesOf({7, 253}) + textBytes(std::string(253, 'a'))},
        Golden{"Size254TakesUint16", std::string(254, 'a'),
               bytesOf({7, 254, 254, 0}) + textBytes(std::string(254, 'a'))},
        Golden{"Size65536TakesUint32", std::string(65536, 'a'),
               bytesOf({7, 255, 0, 0, 1, 0}) + textBytes(std::string(65536, 'a'))},
        Golden{"Uint8List", std::vector<std::uint8_t>{1, 255}, bytesOf({8, 2, 1, 255})},
        Golden{"Int32ListAligned", std::vector<std::int32_t>{1}, bytesOf({9, 1, 0, 0, 1, 0, 0, 0})},
        Golden{"Int64ListAligned", std::vector<std::int64_t>{-1},
               bytesOf({10, 1, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})},
        Golden{"Float64ListAligned", std::vector<double>{2.0},
               bytesOf({11, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40})},
        Golden{"List", EncodableList{std::int32_t{1}, "a"}, bytesOf({12, 2, 3, 1, 0, 0, 0, 7, 1, 'a'})},
        Golden{"Map", EncodableMap{{"k", EncodableValue()}}, bytesOf({13, 1, 7, 1, 'k', 0})}),
    [](const auto& info) { return info.param.name; });

struct RoundTrip {
    std::string name;
    EncodableValue value;
};

class ValueRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Alignment is relative to the message start, so every value is also tried behind method names of
// each length modulo 8.
TEST_P(ValueRoundTrip, SurvivesAloneAndAsAnArgumentAtEveryOffset) {
    const auto& value = GetParam().value;
    EXPECT_EQ(decodeValue(encodeValue(value)), value);
    for (std::size_t length = 1; length <= 8; ++length) {
        MethodCall call{std::string(length, 'm'), value};
        EXPECT_EQ(decodeMethodCall(encodeMethodCall(call)), call) << "method name of " << length;
    }
    EXPECT_EQ(decodeEnvelope(encodeSuccessEnvelope(value)).value, value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueRoundTrip,
    ::testing::Values(
        RoundTrip{"Int32Limits", EncodableList{std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max()}},
        RoundTrip{"Int64Limits", EncodableList{std::numeric_limits<std::int64_t>::min(),
                                               std::numeric_limits<std::int64_t>::max()}},
        RoundTrip{"SpecialDoubles", EncodableList{-0.0, std::numeric_limits<double>::infinity(), std::nan(""),
                                                  std::numeric_limits<double>::denorm_min(), 3.5}},
        RoundTrip{"EmptyString", ""}, RoundTrip{"Emoji", "run \xF0\x9F\x8F\x83"},
        RoundTrip{"TypedLists",
                  EncodableList{std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{0, 7},
                                std::vector<std::int32_t>{-1, 2, 3}, std::vector<std::int64_t>{1LL << 40},
                                std::vector<double>{0.25, -8.0}}},
        RoundTrip{"NestedContainers",
                  EncodableMap{{"list", EncodableList{EncodableList{}, EncodableMap{}, true}},
                               {std::int32_t{3}, 2.5},
                               {EncodableList{"composite"}, EncodableMap{{1.5, std::vector<double>{1.0}}}}}},
        RoundTrip{"LongList", EncodableList(300, EncodableValue(std::int64_t{9}))},
        RoundTrip{"DeepestAllowed", nested(kMaxCodecDepth)}),
    [](const auto& info) { return info.param.name; });

TEST(EncodableValue, EqualsExactlyWhenTheEncodingsAreEqual) {
    EXPECT_EQ(EncodableValue(std::nan("")), EncodableValue(std::nan("")));
    EXPECT_NE(EncodableValue(0.0), EncodableValue(-0.0));
    EXPECT_NE(EncodableValue(std::int32_t{1}), EncodableValue(std::int64_t{1}));
    EXPECT_NE(EncodableValue("1"), EncodableValue(std::int32_t{1}));
    EncodableMap a{{"x", 1.0}, {"y", 2.0}};
    EncodableMap b{{"y", 2.0}, {"x", 1.0}};
    EXPECT_EQ(EncodableValue(a), EncodableValue(b));
    EXPECT_EQ(encodeValue(a), encodeValue(b));
}

TEST(Envelope, ErrorCarriesCodeMessageAndDetails) {
    auto envelope = decodeEnvelope(encodeErrorEnvelope("error", "bad configuration", EncodableList{"why"}));
    EXPECT_FALSE(envelope.success);
    EXPECT_EQ(envelope.code, "error");
    EXPECT_EQ(envelope.message, "bad configuration");
    EXPECT_EQ(envelope.details, EncodableValue(EncodableList{"why"}));
}

TEST(Envelope, NullMessageIsWrittenAsNullAndReadAsEmpty) {
    auto bytes = encodeErrorEnvelope("e", std::nullopt);
    EXPECT_EQ(bytes, bytesOf({1, 7, 1, 'e', 0, 0}));
    auto envelope = decodeEnvelope(bytes);
    EXPECT_FALSE(envelope.success);
    EXPECT_EQ(envelope.message, "");
    EXPECT_TRUE(envelope.details.isNull());
}

TEST(Envelope, EmptySuccessIsTwoBytes) {
    EXPECT_EQ(encodeSuccessEnvelope({}), bytesOf({0, 0}));
    EXPECT_TRUE(decodeEnvelope(bytesOf({0, 0})).success);
}

TEST(MethodCall, EncodesTheNameThenTheArgument) {
    auto bytes = encodeMethodCall({"getResult", "{}"});
    EXPECT_EQ(bytes, bytesOf({7, 9}) + textBytes("getResult") + bytesOf({7, 2, '{', '}'}));
}

TEST(Encoding, RefusesValuesItCouldNotDecode) {
    EXPECT_THROW(encodeValue(std::string("\xff")), CodecError);
    EXPECT_THROW(encodeValue(nested(kMaxCodecDepth + 1)), CodecError);
}

enum class Decoder { kValue, kMethodCall, kEnvelope };

struct Malformed {
    std::string name;
    Decoder decoder;
    Bytes bytes;
    std::string messagePart;
};

class MalformedBytes : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedBytes, AreCodecErrors) {
    const auto& c = GetParam();
    try {
        switch (c.decoder) {
            case Decoder::kValue:
                decodeValue(c.bytes);
                break;
            case Decoder::kMethodCall:
                decodeMethodCall(c.bytes);
                break;
            case Decoder::kEnvelope:
                decodeEnvelope(c.bytes);
                break;
        }
        FAIL() << "decoded malformed bytes";
    } catch (const CodecError& error) {
        EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedBytes,
    ::testing::Values(
        Malformed{"Empty", Decoder::kValue, {}, "truncated"},
        Malformed{"UnknownTag", Decoder::kValue, bytesOf({14, 0}), "unknown type tag 14"},
        Malformed{"LargeIntTagUnsupported", Decoder::kValue, bytesOf({5, 1, '1'}), "unknown type tag 5"},
        Malformed{"TrailingByte", Decoder::kValue, bytesOf({0, 0}), "1 trailing bytes"},
        Malformed{"TruncatedInt32", Decoder::kValue, bytesOf({3, 1, 0}), "truncated"},
        Malformed{"TruncatedInt64", Decoder::kValue, bytesOf({4, 1, 0, 0, 0, 0, 0, 0}), "truncated"},
        Malformed{"MissingDoublePadding", Decoder::kValue, bytesOf({6, 0, 0}), "truncated"},
        Malformed{"TruncatedSizePrefix", Decoder::kValue, bytesOf({7, 254, 1}), "truncated"},
        Malformed{"StringBeyondBuffer", Decoder::kValue, bytesOf({7, 5, 'a'}), "truncated"},
        Malformed{"InvalidUtf8", Decoder::kValue, bytesOf({7, 2, 0xc3, 0x28}), "UTF-8"},
        Malformed{"HugeListCount", Decoder::kValue, bytesOf({12, 255, 0xff, 0xff, 0xff, 0xff, 0}),
                  "truncated"},
        Malformed{"HugeMapCount", Decoder::kValue, bytesOf({13, 255, 0xff, 0xff, 0xff, 0x7f, 0, 0}),
                  "truncated"},
        Malformed{"HugeInt64ListCount", Decoder::kValue,
                  bytesOf({10, 255, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0}), "truncated"},
        Malformed{"Float64ListShort", Decoder::kValue,
                  bytesOf({11, 2, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}), "truncated"},
        Malformed{"ListShortOfElements", Decoder::kValue, bytesOf({12, 3, 0, 0}), "truncated"},
        Malformed{"MapKeyWithoutValue", Decoder::kValue, bytesOf({13, 1, 0}), "truncated"},
        Malformed{"DuplicateMapKey", Decoder::kValue, bytesOf({13, 2, 7, 1, 'k', 1, 7, 1, 'k', 2}),
                  "duplicate map key"},
        Malformed{"TooDeep", Decoder::kValue, nestedBytes(kMaxCodecDepth + 1), "nested deeper"},
        Malformed{"MethodNameNotString", Decoder::kMethodCall, bytesOf({3, 1, 0, 0, 0, 0}), "not a string"},
        Malformed{"MethodWithoutArgument", Decoder::kMethodCall, bytesOf({7, 1, 'm'}), "truncated"},
        Malformed{"MethodTrailing", Decoder::kMethodCall, bytesOf({7, 1, 'm', 0, 0}), "trailing"},
        Malformed{"EnvelopeEmpty", Decoder::kEnvelope, {}, "truncated"},
        Malformed{"EnvelopeUnknownKind", Decoder::kEnvelope, bytesOf({2, 0}), "unknown envelope kind 2"},
        Malformed{"EnvelopeCodeNotString", Decoder::kEnvelope, bytesOf({1, 0, 0, 0}), "code is not a string"},
        Malformed{"EnvelopeMessageNumber", Decoder::kEnvelope, bytesOf({1, 7, 1, 'e', 3, 1, 0, 0, 0, 0}),
                  "neither a string nor null"},
        Malformed{"EnvelopeWithoutDetails", Decoder::kEnvelope, bytesOf({1, 7, 1, 'e', 0}), "truncated"},
        Malformed{"SuccessTrailing", Decoder::kEnvelope, bytesOf({0, 0, 0}), "trailing"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kinlo
