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

// The module's three shadows as drawn, and nothing visible once the host hides drop shadows.
struct ShadowCase {
    std::string name;
    BoxShadow shadow;
    std::uint32_t argb;
    double dx;
    double dy;
    double blur;
};

void PrintTo(const ShadowCase& c, std::ostream* os) { *os << c.name; }

class ShadowTest : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(ShadowTest, IsDrawnAsSpecifiedOrHidden) {
    const ShadowCase& c = GetParam();
    EXPECT_EQ(shadowOrNone(false, c.shadow), (BoxShadow{Color(c.argb), c.dx, c.dy, c.blur, 0}));
    EXPECT_EQ(shadowOrNone(build(R"({"hide_drop_shadow": true})").hideDropShadow, c.shadow),
              (BoxShadow{Color(0xFF000000), 0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Shadows, ShadowTest,
                         ::testing::Values(ShadowCase{"Drop", kDropShadow, 0x29000000, 0, 3, 6},
                                           ShadowCase{"HeadingText", kHeadingTextShadow, 0x29000000, 0, 1, 2},
                                           ShadowCase{"RoundedContainer", kRoundedContainerShadow, 0x29000000, 2, 3, 6}),
                         [](const auto& info) { return info.param.name; });

TEST(ColorThemeTest, HiddenDropShadowRemovesTheFilledButtonsElevation) {
    EXPECT_EQ(filledButtonElevation(build(R"({"hide_drop_shadow": true})").hideDropShadow), 0);
    EXPECT_EQ(filledButtonElevation(build(R"({"hide_drop_shadow": false})").hideDropShadow), 6);
    EXPECT_EQ(filledButtonElevation(build("{}").hideDropShadow), 6);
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

// The fifteen text roles: their host key and default size and weight. Every default is in the
// package's Montserrat, without a colour of its own.
struct RoleCase {
    const char* hostKey;
    TextStyle TextTheme::*member;
    double size;
    int weight;
};

const RoleCase kRoles[] = {
    {"display_large", &TextTheme::displayLarge, 45, 800},   {"display_medium", &TextTheme::displayMedium, 45, 700},
    {"display_small", &TextTheme::displaySmall, 36, 700},   {"headline_large", &TextTheme::headlineLarge, 28, 700},
    {"headline_medium", &TextTheme::headlineMedium, 24, 700}, {"headline_small", &TextTheme::headlineSmall, 18, 700},
    {"title_large", &TextTheme::titleLarge, 16, 700},       {"title_medium", &TextTheme::titleMedium, 16, 400},
    {"title_small", &TextTheme::titleSmall, 14, 700},       {"body_large", &TextTheme::bodyLarge, 14, 400},
    {"body_medium", &TextTheme::bodyMedium, 12, 400},       {"body_small", &TextTheme::bodySmall, 12, 400},
    {"label_large", &TextTheme::labelLarge, 15, 700},       {"label_medium", &TextTheme::labelMedium, 12, 700},
    {"label_small", &TextTheme::labelSmall, 10, 700},
};

void PrintTo(const RoleCase& role, std::ostream* os) { *os << role.hostKey; }

TextStyle defaultOf(const RoleCase& role) { return TextStyle{kMontserrat, role.size, role.weight, std::nullopt}; }

class TextRoleTest : public ::testing::TestWithParam<RoleCase> {};

TEST_P(TextRoleTest, DefaultsWithoutAHostStyle) {
    const RoleCase& role = GetParam();
    EXPECT_EQ(buildTextTheme(nullptr).*role.member, defaultOf(role));
    EXPECT_EQ(buildText("{}").*role.member, defaultOf(role));
    EXPECT_EQ(buildText(("{\"" + std::string(role.hostKey) + "\": null}").c_str()).*role.member, defaultOf(role));
}

// The host's style for this key replaces this role whole; the other fourteen keep their defaults.
TEST_P(TextRoleTest, HostKeyRestylesThatRoleOnly) {
    const RoleCase& role = GetParam();
    const TextTheme theme =
        buildText(("{\"" + std::string(role.hostKey) + R"(": {"font": "Inter", "weight": 600, "size": 21}})").c_str());
    EXPECT_EQ(theme.*role.member, (TextStyle{"packages/kinlo_components/Inter", 21.0, 600, std::nullopt}));
    for (const RoleCase& other : kRoles) {
        if (other.member == role.member) continue;
        EXPECT_EQ(theme.*other.member, defaultOf(other)) << other.hostKey;
    }
}

TEST_P(TextRoleTest, WithColorRecoloursTheRoleAndKeepsItsSize) {
    const RoleCase& role = GetParam();
    TextStyle expected = defaultOf(role);
    expected.color = Color(0xFF4F4F4F);
    EXPECT_EQ(defaultTextTheme().withColor(Color(0xFF4F4F4F)).*role.member, expected);
}

INSTANTIATE_TEST_SUITE_P(Roles, TextRoleTest, ::testing::ValuesIn(kRoles),
                         [](const auto& info) { return std::string(info.param.hostKey); });

TEST(TextThemeTest, WithoutHostStylesTheThemeIsTheDefaultOne) {
    EXPECT_EQ(buildTextTheme(nullptr), defaultTextTheme());
    EXPECT_EQ(buildText("{}"), defaultTextTheme());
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

TEST(FontFamilyForDisplayTest, StripsThePackagePrefix) {
    EXPECT_EQ(fontFamilyForDisplay(kMontserrat), "Montserrat");
    EXPECT_EQ(fontFamilyForDisplay("packages/kinlo_components/null"), "null");
    EXPECT_EQ(fontFamilyForDisplay("Montserrat"), "Montserrat");
    EXPECT_EQ(fontFamilyForDisplay("packages/other/Montserrat"), "packages/other/Montserrat");
}

}  // namespace
}  // namespace kinlo
