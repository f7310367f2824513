#include "kinlo_components/utils/extensions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kinlo {
namespace {

struct HexCase {
    std::string text;
    std::uint32_t argb;
};

class FromHexTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(FromHexTest, ReadsArgb) {
    EXPECT_EQ(fromHex(GetParam().text), Color(GetParam().argb)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Texts, FromHexTest,
                         ::testing::Values(HexCase{"#3E66B9", 0xFF3E66B9}, HexCase{"3E66B9", 0xFF3E66B9},
                                           HexCase{"#803E66B9", 0x803E66B9}, HexCase{"803E66B9", 0x803E66B9},
                                           HexCase{"#ff0000", 0xFFFF0000}, HexCase{"FF0000", 0xFFFF0000},
                                           HexCase{"#00FF0000", 0x00FF0000},
                                           // Three digits are neither expanded nor made opaque.
                                           HexCase{"#FFF", 0x00000FFF},
                                           // The first "#" goes wherever it stands.
                                           HexCase{"3E66B9#", 0xFF3E66B9}, HexCase{"3E6#6B9", 0xFF3E66B9},
                                           // Longer numbers keep their low 32 bits.
                                           HexCase{"#12803E66B9", 0x803E66B9}));

class FromHexRejectsTest : public ::testing::TestWithParam<std::string> {};

TEST_P(FromHexRejectsTest, ThrowsFormatError) {
    EXPECT_THROW(fromHex(GetParam()), FormatError);
}

INSTANTIATE_TEST_SUITE_P(Texts, FromHexRejectsTest,
                         ::testing::Values("red", "", "#", "##3E66B9", "#3E66B9 ", " 3E66B9", "0x3E66B9",
                                           "+3E66B9", "-3E66B9", "#3E66B\xC3\xA9"));

struct SwatchCase {
    std::string name;
    std::uint32_t input;
    std::array<std::uint32_t, 10> shades;  // 50, 100, ... 900
};

class ToMaterialColorTest : public ::testing::TestWithParam<SwatchCase> {};

TEST_P(ToMaterialColorTest, ShadesMatchTable) {
    const MaterialColor swatch = toMaterialColor(Color(GetParam().input));
    EXPECT_EQ(swatch.value, Color(GetParam().input));
    for (std::size_t i = 0; i < MaterialColor::kShadeKeys.size(); ++i) {
        EXPECT_EQ(swatch.shade(MaterialColor::kShadeKeys[i]).toHex(), Color(GetParam().shades[i]).toHex())
            << "shade " << MaterialColor::kShadeKeys[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Colors, ToMaterialColorTest,
    ::testing::Values(SwatchCase{"Blue",
                                 0xFF3E66B9,
                                 {0xFF95ABD9, 0xFF8BA3D5, 0xFF7894CE, 0xFF6585C7, 0xFF5175C0, 0xFF3E66B9,
                                  0xFF385CA6, 0xFF325294, 0xFF2B4781, 0xFF253D6F}},
                      // 400 relies on d = 0.09999999999999998, giving 25.499... and so 0x19.
                      SwatchCase{"Black",
                                 0xFF000000,
                                 {0xFF737373, 0xFF666666, 0xFF4D4D4D, 0xFF333333, 0xFF191919, 0xFF000000,
                                  0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}},
                      SwatchCase{"White",
                                 0xFFFFFFFF,
                                 {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                  0xFFE5E5E5, 0xFFCCCCCC, 0xFFB2B2B2, 0xFF999999}},
                      // The input's alpha stays on the main value only; every shade is opaque.
                      SwatchCase{"TranslucentBlue",
                                 0x803E66B9,
                                 {0xFF95ABD9, 0xFF8BA3D5, 0xFF7894CE, 0xFF6585C7, 0xFF5175C0, 0xFF3E66B9,
                                  0xFF385CA6, 0xFF325294, 0xFF2B4781, 0xFF253D6F}}),
    [](const auto& info) { return info.param.name; });

TEST(MaterialColorTest, UnknownShadeKeyIsAnError) {
    const MaterialColor swatch = toMaterialColor(Color(0xFF3E66B9));
    EXPECT_THROW(swatch.shade(450), std::out_of_range);
    EXPECT_THROW(swatch.shade(0), std::out_of_range);
}

struct MinutesCase {
    std::int64_t seconds;
    std::string text;
};

class ToMinutesFormatTest : public ::testing::TestWithParam<MinutesCase> {};

TEST_P(ToMinutesFormatTest, Formats) {
    EXPECT_EQ(toMinutesFormat(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Seconds, ToMinutesFormatTest,
                         ::testing::Values(MinutesCase{0, "0:00"}, MinutesCase{45, "0:45"},
                                           MinutesCase{59, "0:59"}, MinutesCase{60, "1:00"},
                                           MinutesCase{125, "2:05"}, MinutesCase{600, "10:00"},
                                           MinutesCase{3600, "60:00"}));

TEST(ToMinutesFormatErrorTest, NegativeSecondsAreRejected) {
    EXPECT_THROW(toMinutesFormat(-1), std::invalid_argument);
}

struct CaseMappingCase {
    std::string input;
    std::string capitalized;
    std::string titleCase;
    std::string upperCase;
};

class CaseMappingTest : public ::testing::TestWithParam<CaseMappingCase> {};

TEST_P(CaseMappingTest, CapitalizesAndTitleCases) {
    EXPECT_EQ(toCapitalized(GetParam().input), GetParam().capitalized);
    EXPECT_EQ(toTitleCase(GetParam().input), GetParam().titleCase);
    EXPECT_EQ(toUpperCase(GetParam().input), GetParam().upperCase);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CaseMappingTest,
    ::testing::Values(CaseMappingCase{"", "", "", ""}, CaseMappingCase{"hELLO", "Hello", "Hello", "HELLO"},
                      CaseMappingCase{"upper   BODY  strength", "Upper   body  strength",
                                      "Upper Body Strength", "UPPER   BODY  STRENGTH"},
                      CaseMappingCase{" core", " core", " Core", " CORE"},
                      CaseMappingCase{"core  ", "Core  ", "Core ", "CORE  "},
                      CaseMappingCase{"full-body", "Full-body", "Full-body", "FULL-BODY"},
                      // Non-ASCII letters map too; the first character is a whole code point.
                      CaseMappingCase{"\xC3\xA9"
                                      "COLE dU sOIR",
                                      "\xC3\x89"
                                      "cole du soir",
                                      "\xC3\x89"
                                      "cole Du Soir",
                                      "\xC3\x89"
                                      "COLE DU SOIR"},
                      CaseMappingCase{"\xC3\x9C"
                                      "BER",
                                      "\xC3\x9C"
                                      "ber",
                                      "\xC3\x9C"
                                      "ber",
                                      "\xC3\x9C"
                                      "BER"}));

TEST(CaseMappingErrorTest, InvalidUtf8IsAFormatError) {
    EXPECT_THROW(toCapitalized("ab\xC3"), FormatError);
    EXPECT_THROW(toTitleCase("upper \xFF"
                             "body"),
                 FormatError);
    EXPECT_THROW(toUpperCase("ab\xC3"), FormatError);
}

struct SplitCase {
    std::string text;
    std::vector<std::string> parts;
};

class ControlledSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ControlledSplitTest, SplitsAtFirstPlaceholder) {
    EXPECT_EQ(controlledSplit(GetParam().text), GetParam().parts);
}

INSTANTIATE_TEST_SUITE_P(Texts, ControlledSplitTest,
                         ::testing::Values(SplitCase{"Raise your {side} arm",
                                                     {"Raise your ", "{side}", " arm"}},
                                           SplitCase{"Bend forward", {"Bend forward"}}, SplitCase{"", {""}},
                                           SplitCase{"{side}", {"", "{side}", ""}},
                                           SplitCase{"{side} and {side}", {"", "{side}", " and {side}"}},
                                           SplitCase{"{Side} {side", {"{Side} {side"}}));

}  // namespace
}  // namespace kinlo
