#include "kinlo_components/theme/color_theme.h"

#include <gtest/gtest.h>

#include <string>

#include "kinlo_components/utils/extensions.h"

namespace kinlo {
namespace {

using Json = nlohmann::ordered_json;

ThemeColor swatchOf(std::uint32_t argb) {
    return ThemeColor(toMaterialColor(Color(argb)));
}

ColorTheme build(const char* colors) {
    const Json map = Json::parse(colors);
    return buildColorTheme(&map);
}

TEST(ColorThemeTest, WithoutHostColoursEveryRoleHasItsDefault) {
    const ColorTheme theme = buildColorTheme(nullptr);
    EXPECT_EQ(theme, ColorTheme{});
    EXPECT_EQ(build("{}"), theme);
    EXPECT_EQ(theme.kinloBeige, ThemeColor(Color(0xFFF9F7F4)));
    EXPECT_EQ(theme.prescriptionsLight, ThemeColor(Color(0x1A38BFA7)));
    EXPECT_EQ(theme.assessmentsLight, ThemeColor(Color(0x1A3E66B9)));
    EXPECT_EQ(theme.sessionLight, ThemeColor(Color(0x1AF58E65)));
    EXPECT_FALSE(theme.kinloNavy.swatch().has_value());
    EXPECT_FALSE(theme.hideDropShadow);
    EXPECT_FALSE(theme.sliderInputColor.has_value());
}

TEST(ColorThemeTest, HostBaseColourCarriesItsLightColour) {
    ColorTheme expected;
    expected.assessments = swatchOf(0xFFFF0000);
    expected.assessmentsLight = ThemeColor(Color(0x1AFF0000));
    EXPECT_EQ(build(R"({"assessments": "#FF0000"})"), expected);
}

TEST(ColorThemeTest, HostLightColourWinsOverTheBase) {
    const ColorTheme theme = build(R"({"prescriptions": "#00FF00", "prescriptions_light": "#3300FF00"})");
    EXPECT_EQ(theme.prescriptions, swatchOf(0xFF00FF00));
    EXPECT_EQ(theme.prescriptionsLight, swatchOf(0x3300FF00));
}

TEST(ColorThemeTest, LightColourReplacesTheHostAlpha) {
    const ColorTheme theme = build(R"({"session_builder": "#80123456"})");
    EXPECT_EQ(theme.session.color(), Color(0x80123456));
    EXPECT_EQ(theme.sessionLight, ThemeColor(Color(0x1A123456)));
}

TEST(ColorThemeTest, EveryHostColourIsASwatchOfItself) {
    const ColorTheme theme = build(R"({
        "kinlo_beige": "#000001", "kinlo_navy": "#000002", "kinlo_black": "#000003",
        "prescriptions": "#000004", "prescriptions_light": "#000005", "assessments": "#000006",
        "assessments_light": "#000007", "session_builder": "#000008", "session_builder_light": "#000009",
        "icons_color": "#00000A", "button_background_color": "#00000B", "slider_input_color": "#00000C",
        "slider_input_background_color": "#00000D", "slider_input_icon_color": "#00000E",
        "hide_drop_shadow": true})");
    ColorTheme expected;
    expected.kinloBeige = swatchOf(0xFF000001);
    expected.kinloNavy = swatchOf(0xFF000002);
    expected.kinloBlack = swatchOf(0xFF000003);
    expected.prescriptions = swatchOf(0xFF000004);
    expected.prescriptionsLight = swatchOf(0xFF000005);
    expected.assessments = swatchOf(0xFF000006);
    expected.assessmentsLight = swatchOf(0xFF000007);
    expected.session = swatchOf(0xFF000008);
    expected.sessionLight = swatchOf(0xFF000009);
    expected.iconsColor = swatchOf(0xFF00000A);
    expected.buttonBackgroundColor = swatchOf(0xFF00000B);
    expected.sliderInputColor = swatchOf(0xFF00000C);
    expected.sliderInputBackgroundColor = swatchOf(0xFF00000D);
    expected.sliderInputIconColor = swatchOf(0xFF00000E);
    expected.hideDropShadow = true;
    EXPECT_EQ(theme, expected);
}

TEST(ColorThemeTest, NullValuesMeanMissing) {
    EXPECT_EQ(build(R"({"kinlo_navy": null, "assessments_light": null, "slider_input_color": null,
                        "hide_drop_shadow": null})"),
              ColorTheme{});
}

TEST(ColorThemeTest, HiddenDropShadowRemovesShadowsAndElevation) {
    const ColorTheme hidden = build(R"({"hide_drop_shadow": true})");
    ASSERT_TRUE(hidden.hideDropShadow);
    for (const BoxShadow& shadow : {kDropShadow, kHeadingTextShadow, kRoundedContainerShadow}) {
        EXPECT_EQ(shadowOrNone(hidden.hideDropShadow, shadow), (BoxShadow{Color(0xFF000000), 0, 0, 0, 0}));
        EXPECT_EQ(shadowOrNone(false, shadow), shadow);
    }
    EXPECT_EQ(filledButtonElevation(hidden.hideDropShadow), 0);
    EXPECT_EQ(filledButtonElevation(build(R"({"hide_drop_shadow": false})").hideDropShadow), 6);
}

// One unreadable value keeps that role's default; the good value next to it is still read.
struct BadColourCase {
    std::string name;
    std::string entry;
};

class BadColourTest : public ::testing::TestWithParam<BadColourCase> {};

TEST_P(BadColourTest, KeepsDefaultForThatRoleOnly) {
    const ColorTheme theme = build(("{" + GetParam().entry + R"(, "kinlo_black": "#000000"})").c_str());
    ColorTheme expected;
    expected.kinloBlack = swatchOf(0xFF000000);
    EXPECT_EQ(theme, expected) << theme.toString();
}

INSTANTIATE_TEST_SUITE_P(
    HostColours, BadColourTest,
    ::testing::Values(BadColourCase{"NotHex", R"("kinlo_navy": "navy")"},
                      BadColourCase{"Number", R"("kinlo_beige": 16381940)"},
                      BadColourCase{"Object", R"("icons_color": {"hex": "#172957"})"},
                      BadColourCase{"EmptyText", R"("assessments": "")"},
                      // The light colour then follows the default base.
                      BadColourCase{"BadLight", R"("prescriptions_light": "#GG0000")"},
                      BadColourCase{"OptionalColour", R"("slider_input_color": "#12345Z")"},
                      BadColourCase{"OptionalWrongType", R"("button_background_color": false)"},
                      BadColourCase{"ShadowText", R"("hide_drop_shadow": "true")"},
                      BadColourCase{"ShadowNumber", R"("hide_drop_shadow": 1)"}),
    [](const auto& info) { return info.param.name; });

TEST(ColorThemeTest, UnreadableBaseLeavesLightFollowingTheDefaultBase) {
    const ColorTheme theme = build(R"({"assessments": "blue"})");
    EXPECT_EQ(theme.assessments, ThemeColor(Color(0xFF3E66B9)));
    EXPECT_EQ(theme.assessmentsLight, ThemeColor(Color(0x1A3E66B9)));
}

TEST(ColorThemeTest, ColoursThatAreNotAMapGiveDefaults) {
    EXPECT_EQ(build(R"(["#FF0000"])"), ColorTheme{});
    EXPECT_EQ(build(R"("#FF0000")"), ColorTheme{});
}

TEST(ColorThemeTest, DebugTextNamesFieldsAndValues) {
    const std::string text = build(R"({"assessments": "#FF0000"})").toString();
    EXPECT_NE(text.find("ColorTheme("), std::string::npos);
    EXPECT_NE(text.find("prescriptionsLight: #1A38BFA7"), std::string::npos) << text;
    EXPECT_NE(text.find("assessments: MaterialColor(#FFFF0000)"), std::string::npos) << text;
    EXPECT_NE(text.find("hideDropShadow: false"), std::string::npos) << text;
    EXPECT_NE(text.find("sliderInputIconColor: null"), std::string::npos) << text;
}

TextTheme buildText(const char* styles) {
    const Json map = Json::parse(styles);
    return buildTextTheme(&map);
}

const std::string kMontserrat = "packages/kinlo_components/Montserrat";

TEST(TextThemeTest, WithoutHostStylesEveryRoleHasItsDefault) {
    const TextTheme theme = buildTextTheme(nullptr);
    EXPECT_EQ(theme, defaultTextTheme());
    EXPECT_EQ(buildText("{}"), theme);
    EXPECT_EQ(theme.displayLarge, (TextStyle{kMontserrat, 45.0, 800, std::nullopt}));
    EXPECT_EQ(theme.titleMedium, (TextStyle{kMontserrat, 16.0, 400, std::nullopt}));
    EXPECT_EQ(theme.labelLarge, (TextStyle{kMontserrat, 15.0, 700, std::nullopt}));
    EXPECT_EQ(theme.labelSmall, (TextStyle{kMontserrat, 10.0, 700, std::nullopt}));
}

TEST(TextThemeTest, HostStyleReplacesOneRoleWhole) {
    TextTheme expected = defaultTextTheme();
    expected.titleLarge = {kMontserrat, 20.0, 600, std::nullopt};
    // Without its own size or weight the role loses the default ones too.
    expected.bodySmall = {"packages/kinlo_components/Inter", std::nullopt, 400, std::nullopt};
    EXPECT_EQ(buildText(R"({"title_large": {"font": "Montserrat", "weight": 600, "size": 20},
                             "body_small": {"font": "Inter"}, "headline_large": null})"),
              expected);
}

class BadTextStyleTest : public ::testing::TestWithParam<std::string> {};

TEST_P(BadTextStyleTest, KeepsDefaultForThatRoleOnly) {
    TextTheme expected = defaultTextTheme();
    expected.labelMedium = {kMontserrat, 11.0, 500, std::nullopt};
    EXPECT_EQ(buildText(("{\"title_small\": " + GetParam() +
                         R"(, "label_medium": {"font": "Montserrat", "size": 11, "weight": 500}})")
                            .c_str()),
              expected);
}

INSTANTIATE_TEST_SUITE_P(HostStyles, BadTextStyleTest,
                         ::testing::Values(R"({"font": "Montserrat", "weight": "bold"})",
                                           R"({"font": "Montserrat", "size": 14.5})", R"({"font": 3})",
                                           R"("Montserrat")", "[]", "14"));

TEST(TextThemeTest, StylesThatAreNotAMapGiveDefaults) {
    EXPECT_EQ(buildText(R"([{"font": "Montserrat"}])"), defaultTextTheme());
}

TEST(TextThemeTest, WithColorRecoloursEveryRole) {
    const TextTheme recoloured = defaultTextTheme().withColor(Color(0xFF4F4F4F));
    for (const TextRole& role : kTextRoles) {
        EXPECT_EQ((recoloured.*role.member).color, Color(0xFF4F4F4F)) << role.name;
        EXPECT_EQ((recoloured.*role.member).size, role.defaultSize) << role.name;
    }
}

TEST(FontFamilyForDisplayTest, StripsThePackagePrefix) {
    EXPECT_EQ(fontFamilyForDisplay(kMontserrat), "Montserrat");
    EXPECT_EQ(fontFamilyForDisplay("packages/kinlo_components/null"), "null");
    EXPECT_EQ(fontFamilyForDisplay("Montserrat"), "Montserrat");
    EXPECT_EQ(fontFamilyForDisplay("packages/other/Montserrat"), "packages/other/Montserrat");
}

}  // namespace
}  // namespace kinlo
