#include "kinlo_components/utils/helpers.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "kinlo_components/utils/extensions.h"

namespace kinlo {
namespace {

using Json = nlohmann::ordered_json;

// Two styles told apart by weight and colour, so a piece in the wrong style shows.
const TextStyle kNormal{"packages/kinlo_components/Montserrat", 16.0, 400, Color(0xFF4F4F4F)};
const TextStyle kSide{"packages/kinlo_components/Montserrat", 16.0, 700, Color(0xFF3E66B9)};

struct Piece {
    std::string text;
    bool side;
};

struct ListTextCase {
    std::string name;
    std::string side;
    bool appendSide;
    std::string question;
    std::vector<Piece> pieces;
};

class GenerateListTextTest : public ::testing::TestWithParam<ListTextCase> {};

TEST_P(GenerateListTextTest, BuildsPieces) {
    const ListTextCase& c = GetParam();
    std::vector<TextPiece> expected;
    for (const Piece& piece : c.pieces) expected.push_back({piece.text, piece.side ? kSide : kNormal});
    EXPECT_EQ(generateListText(c.side, c.appendSide, kNormal, kSide, c.question), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Questions, GenerateListTextTest,
    ::testing::Values(
        ListTextCase{"PlaceholderInside",
                     "Left",
                     false,
                     "Raise your {side} arm",
                     {{"Raise your ", false}, {" Left", true}, {" Side", false}, {" arm", false}}},
        // The truth value only matters without a placeholder.
        ListTextCase{"PlaceholderIgnoresAppendFlag",
                     "Right",
                     true,
                     "Raise your {side} arm",
                     {{"Raise your ", false}, {" Right", true}, {" Side", false}, {" arm", false}}},
        ListTextCase{"PlaceholderFirst",
                     "Left",
                     false,
                     "{side} knee up",
                     {{" Left", true}, {" Side", false}, {" knee up", false}}},
        ListTextCase{"PlaceholderOnly", "Left", false, "{side}", {{" Left", true}, {" Side", false}}},
        ListTextCase{"EmptySide",
                     "",
                     false,
                     "Raise your {side} arm",
                     {{"Raise your ", false}, {" ", true}, {" Side", false}, {" arm", false}}},
        ListTextCase{"AppendedSide",
                     "Left",
                     true,
                     "Bend forward",
                     {{"Bend forward", false}, {" Left", true}, {" Side", false}}},
        ListTextCase{"NoSide", "Left", false, "Bend forward", {{"Bend forward", false}}},
        // Every placeholder is replaced; the words between them stay.
        ListTextCase{"TwoPlaceholders",
                     "Left",
                     false,
                     "Lift {side} leg, then {side} arm",
                     {{"Lift ", false},
                      {" Left", true},
                      {" Side", false},
                      {" leg, then ", false},
                      {" Left", true},
                      {" Side", false},
                      {" arm", false}}}),
    [](const auto& info) { return info.param.name; });

TEST(AddBreakLinesToListTest, JoinsWithLineBreaks) {
    EXPECT_EQ(addBreakLinesToList({}), "None");
    EXPECT_EQ(addBreakLinesToList({"Mat"}), "Mat");
    EXPECT_EQ(addBreakLinesToList({"Mat", "Dumbbells", "Band"}), "Mat\nDumbbells\nBand");
}

TEST(ElementsAppearInBothListTest, FindsACommonElement) {
    using Tags = std::vector<std::string>;
    EXPECT_TRUE(elementsAppearInBothList(Tags{"core", "mobility"}, Tags{"strength", "mobility"}));
    EXPECT_FALSE(elementsAppearInBothList(Tags{"core"}, Tags{"strength", "mobility"}));
    EXPECT_FALSE(elementsAppearInBothList(Tags{}, Tags{"core"}));
    EXPECT_FALSE(elementsAppearInBothList(Tags{"core"}, Tags{}));
    // Any two ranges of comparable elements.
    EXPECT_TRUE(elementsAppearInBothList(std::vector<int>{1, 2}, std::list<int>{3, 2}));
}

struct TextStyleCase {
    std::string name;
    Json value;
    TextStyle style;
};

class GetTextStyleTest : public ::testing::TestWithParam<TextStyleCase> {};

TEST_P(GetTextStyleTest, ReadsStyle) {
    EXPECT_EQ(getTextStyle(GetParam().value), GetParam().style);
}

const std::string kMontserrat = "packages/kinlo_components/Montserrat";

INSTANTIATE_TEST_SUITE_P(
    HostStyles, GetTextStyleTest,
    ::testing::Values(TextStyleCase{"Full",
                                    Json::parse(R"({"font": "Montserrat", "weight": 600, "size": 20})"),
                                    {kMontserrat, 20.0, 600, std::nullopt}},
                      TextStyleCase{"Weight800",
                                    Json::parse(R"({"font": "Montserrat", "weight": 800})"),
                                    {kMontserrat, std::nullopt, 800, std::nullopt}},
                      TextStyleCase{"Weight450",
                                    Json::parse(R"({"font": "Montserrat", "weight": 450})"),
                                    {kMontserrat, std::nullopt, 400, std::nullopt}},
                      TextStyleCase{"Weight1000",
                                    Json::parse(R"({"font": "Montserrat", "weight": 1000})"),
                                    {kMontserrat, std::nullopt, 400, std::nullopt}},
                      TextStyleCase{"WeightNegative",
                                    Json::parse(R"({"font": "Montserrat", "weight": -100})"),
                                    {kMontserrat, std::nullopt, 400, std::nullopt}},
                      TextStyleCase{"WeightHuge",
                                    Json::parse(R"({"font": "Montserrat", "weight": 18446744073709551600})"),
                                    {kMontserrat, std::nullopt, 400, std::nullopt}},
                      TextStyleCase{"Empty",
                                    Json::object(),
                                    {"packages/kinlo_components/null", std::nullopt, 400, std::nullopt}},
                      TextStyleCase{"NullsAreMissing",
                                    Json::parse(R"({"font": null, "weight": null, "size": null})"),
                                    {"packages/kinlo_components/null", std::nullopt, 400, std::nullopt}}),
    [](const auto& info) { return info.param.name; });

class GetTextStyleRejectsTest : public ::testing::TestWithParam<Json> {};

TEST_P(GetTextStyleRejectsTest, ThrowsFormatError) {
    EXPECT_THROW(getTextStyle(GetParam()), FormatError);
}

INSTANTIATE_TEST_SUITE_P(HostStyles, GetTextStyleRejectsTest,
                         ::testing::Values(Json::parse(R"({"weight": "700"})"),
                                           Json::parse(R"({"weight": 700.0})"),
                                           Json::parse(R"({"size": 20.5})"), Json::parse(R"({"size": "20"})"),
                                           Json::parse(R"({"size": 0})"), Json::parse(R"({"size": -12})"),
                                           Json::parse(R"({"font": 5})"), Json::parse(R"("Montserrat")"),
                                           Json::parse("[]")));

}  // namespace
}  // namespace kinlo
