#include "kinlo_components/persistence/models/module_keys.h"

#include <gtest/gtest.h>

#include <functional>

namespace kinlo {
namespace {

using nlohmann::ordered_json;

const char* const kFullConfiguration = R"({
  "apiKey": "key-1", "userId": "user-1", "assessmentId": 12, "reliefId": 3,
  "primaryColor": "#FF0000", "isAppBarTransparent": true, "fontFamily": "Arial",
  "startingPage": "assessment", "apiBaseUrl": "https://backend.test",
  "workout_categories": [{"name": "Core", "tags": ["core"]}],
  "dashboard_items": ["workout", "assessments"],
  "theme": {"text_styles": {"bodyLarge": {"fontSize": 18}}, "colors": {"primary": "#FF112233", "accent": "#FF000000"}}
})";

ModuleKeys apply(const std::vector<std::string>& messages) {
    ModuleKeys keys;
    for (const auto& message : messages) keys = mergeModuleKeys(keys, parseConfiguration(message));
    return keys;
}

// A sequence of host messages applied from the defaults, then checked.
struct Sequence {
    std::string name;
    std::vector<std::string> messages;
    std::function<void(const ModuleKeys&)> check;
};

std::ostream& operator<<(std::ostream& out, const Sequence& s) {
    return out << s.name;
}

class HostConfigurations : public ::testing::TestWithParam<Sequence> {};

TEST_P(HostConfigurations, MergeIntoTheRecord) {
    GetParam().check(apply(GetParam().messages));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostConfigurations,
    ::testing::Values(
        Sequence{"NothingReceivedKeepsDefaults",
                 {},
                 [](const ModuleKeys& k) {
                     EXPECT_EQ(k.startingPage, "directory");
                     EXPECT_EQ(k.fontFamily, "Montserrat");
                     EXPECT_EQ(k.primaryColor, "#3E66B9");
                     EXPECT_EQ(k.dashboardItems, defaultDashboardItems());
                     EXPECT_EQ(k.textTheme, nullptr);
                     EXPECT_EQ(k.workoutCategories, nullptr);
                 }},
        Sequence{"FullConfigurationIsRead",
                 {kFullConfiguration},
                 [](const ModuleKeys& k) {
                     EXPECT_EQ(k.apiKey, "key-1");
                     EXPECT_EQ(k.userId, "user-1");
                     EXPECT_EQ(k.assessmentId, 12);
                     EXPECT_EQ(k.reliefId, 3);
                     EXPECT_EQ(k.primaryColor, "#FF0000");
                     EXPECT_TRUE(k.isAppBarTransparent);
                     EXPECT_EQ(k.fontFamily, "Arial");
                     EXPECT_EQ(k.startingPage, "assessment");
                     EXPECT_EQ(k.apiBaseUrl, "https://backend.test");
                     EXPECT_EQ(k.dashboardItems, (std::vector<std::string>{"workout", "assessments"}));
                     EXPECT_EQ(k.workoutCategories->dump(), R"([{"name":"Core","tags":["core"]}])");
                     EXPECT_EQ(k.textTheme->dump(), R"({"bodyLarge":{"fontSize":18}})");
                     // Insertion order, not sorted: "primary" stays before "accent".
                     EXPECT_EQ(k.colorTheme->dump(), R"({"primary":"#FF112233","accent":"#FF000000"})");
                 }},
        Sequence{"EmptyObjectClearsCredentialsAndKeepsTheRest",
                 {kFullConfiguration, "{}"},
                 [](const ModuleKeys& k) {
                     EXPECT_EQ(k.apiKey, "");
                     EXPECT_EQ(k.userId, "");
                     EXPECT_EQ(*k.workoutCategories, ordered_json::array());
                     EXPECT_EQ(k.dashboardItems, defaultDashboardItems());
                     EXPECT_EQ(*k.textTheme, ordered_json::object());
                     EXPECT_EQ(*k.colorTheme, ordered_json::object());
                     EXPECT_EQ(k.startingPage, "assessment");
                     EXPECT_EQ(k.primaryColor, "#FF0000");
                     EXPECT_EQ(k.fontFamily, "Arial");
                     EXPECT_TRUE(k.isAppBarTransparent);
                     EXPECT_EQ(k.apiBaseUrl, "https://backend.test");
                     EXPECT_EQ(k.assessmentId, 12);
                     EXPECT_EQ(k.reliefId, 3);
                 }},
        Sequence{"AssessmentIdKeptWhenLaterMessagesOmitIt",
                 {R"({"assessmentId": 7})", R"({"apiKey": "k"})", R"({"reliefId": 2})"},
                 [](const ModuleKeys& k) {
                     EXPECT_EQ(k.assessmentId, 7);
                     EXPECT_EQ(k.reliefId, 2);
                     EXPECT_EQ(k.apiKey, "");
                 }},
        Sequence{"ThemeWithOnlyTextStylesKeepsTheColours",
                 {kFullConfiguration, R"({"theme": {"text_styles": {"titleSmall": {"fontSize": 11}}}})"},
                 [](const ModuleKeys& k) {
                     EXPECT_EQ(k.textTheme->dump(), R"({"titleSmall":{"fontSize":11}})");
                     EXPECT_EQ(k.colorTheme->dump(), R"({"primary":"#FF112233","accent":"#FF000000"})");
                 }},
        Sequence{"NullThemeMembersKeepBothMaps",
                 {kFullConfiguration, R"({"theme": {"text_styles": null, "colors": null}})"},
                 [](const ModuleKeys& k) {
                     EXPECT_EQ(k.textTheme->dump(), R"({"bodyLarge":{"fontSize":18}})");
                     EXPECT_EQ(k.colorTheme->size(), 2u);
                 }},
        Sequence{"NullThemeIsLikeNoTheme",
                 {kFullConfiguration, R"({"theme": null})"},
                 [](const ModuleKeys& k) {
                     EXPECT_TRUE(k.textTheme->empty());
                     EXPECT_TRUE(k.colorTheme->empty());
                 }},
        Sequence{"NullValuesCountAsMissing",
                 {kFullConfiguration, R"({"apiKey": null, "startingPage": null, "assessmentId": null,
                                          "dashboard_items": null, "workout_categories": null})"},
                 [](const ModuleKeys& k) {
                     EXPECT_EQ(k.apiKey, "");
                     EXPECT_EQ(k.startingPage, "assessment");
                     EXPECT_EQ(k.assessmentId, 12);
                     EXPECT_EQ(k.dashboardItems, defaultDashboardItems());
                     EXPECT_TRUE(k.workoutCategories->empty());
                 }},
        Sequence{"EmptyDashboardListIsKeptEmpty",
                 {R"({"dashboard_items": []})"},
                 [](const ModuleKeys& k) { EXPECT_TRUE(k.dashboardItems.empty()); }},
        Sequence{"CategoriesOfAnyKindAreLeftToTheirReader",
                 {R"({"workout_categories": [{"name": "a"}, "b", 3, null, []]})"},
                 [](const ModuleKeys& k) {
                     EXPECT_EQ(k.workoutCategories->dump(), R"([{"name":"a"},"b",3,null,[]])");
                 }},
        Sequence{"UnknownKeysAreIgnored",
                 {R"({"userId": "u", "somethingNew": {"deep": [1, 2]}})"},
                 [](const ModuleKeys& k) { EXPECT_EQ(k.userId, "u"); }}),
    [](const auto& info) { return info.param.name; });

struct Rejected {
    std::string name;
    std::string text;
    std::string messagePart;
};

class RejectedConfigurations : public ::testing::TestWithParam<Rejected> {};

TEST_P(RejectedConfigurations, FailWithATextNamingTheProblem) {
    try {
        parseConfiguration(GetParam().text);
        FAIL() << "accepted " << GetParam().text;
    } catch (const ConfigurationError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().messagePart), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedConfigurations,
    ::testing::Values(
        Rejected{"NotJson", "apiKey=1", "invalid JSON"}, Rejected{"EmptyText", "", "invalid JSON"},
        Rejected{"TopLevelArray", "[]", "configuration: expected an object"},
        Rejected{"TopLevelString", R"("{}")", "configuration: expected an object"},
        Rejected{"ApiKeyNumber", R"({"apiKey": 5})", "apiKey: expected a string"},
        Rejected{"UserIdObject", R"({"userId": {}})", "userId: expected a string"},
        Rejected{"AssessmentIdWrittenAsFloat", R"({"assessmentId": 7.0})", "assessmentId: expected an integer"},
        Rejected{"AssessmentIdWithFraction", R"({"assessmentId": 7.5})", "assessmentId: expected an integer"},
        Rejected{"HostileNesting", std::string(100000, '[') + std::string(100000, ']'), "invalid JSON"},
        Rejected{"ReliefIdText", R"({"reliefId": "3"})", "reliefId: expected an integer"},
        Rejected{"TransparencyText", R"({"isAppBarTransparent": "true"})",
                 "isAppBarTransparent: expected a boolean"},
        Rejected{"StartingPageNumber", R"({"startingPage": 1})", "startingPage: expected a string"},
        Rejected{"DashboardItemNumber", R"({"dashboard_items": ["workout", 3]})",
                 "dashboard_items[1]: expected a string"},
        Rejected{"DashboardItemsText", R"({"dashboard_items": "workout"})",
                 "dashboard_items: expected an array"},
        Rejected{"CategoriesObject", R"({"workout_categories": {}})",
                 "workout_categories: expected an array"},
        Rejected{"ThemeText", R"({"theme": "dark"})", "theme: expected an object"},
        Rejected{"ThemeColorsArray", R"({"theme": {"colors": []}})", "theme.colors: expected an object"},
        Rejected{"ThemeTextStylesText", R"({"theme": {"text_styles": "x"}})",
                 "theme.text_styles: expected an object"},
        Rejected{"WrongTypeAfterValidKeys", R"({"apiKey": "k", "userId": "u", "primaryColor": false})",
                 "primaryColor: expected a string"}),
    [](const auto& info) { return info.param.name; });

TEST(ModuleKeys, EveryMessageBringsNewThemePointersWithEqualValues) {
    auto first = apply({kFullConfiguration});
    auto second = mergeModuleKeys(first, parseConfiguration(kFullConfiguration));
    EXPECT_NE(first.textTheme, second.textTheme);
    EXPECT_NE(first.colorTheme, second.colorTheme);
    EXPECT_NE(first.workoutCategories, second.workoutCategories);
    EXPECT_EQ(first, second);
}

TEST(ModuleKeys, EqualityComparesJsonFieldsByValue) {
    ModuleKeys absent;
    auto empty =
        absent.copyWith({.colorTheme = std::make_shared<const ordered_json>(ordered_json::object())});
    auto other =
        absent.copyWith({.colorTheme = std::make_shared<const ordered_json>(ordered_json{{"a", 1}})});
    auto same = absent.copyWith({.colorTheme = std::make_shared<const ordered_json>(ordered_json{{"a", 1}})});
    EXPECT_NE(absent, empty);
    EXPECT_NE(empty, other);
    EXPECT_EQ(other, same);
    EXPECT_NE(absent, absent.copyWith({.dashboardItems = std::vector<std::string>{}}));
}

TEST(ModuleKeys, CopyWithReplacesOnlyTheGivenFields) {
    auto keys = apply({kFullConfiguration});
    auto copy = keys.copyWith({.userId = "user-2", .assessmentId = std::optional<std::int64_t>{}});
    EXPECT_EQ(copy.userId, "user-2");
    EXPECT_EQ(copy.assessmentId, std::nullopt);
    EXPECT_EQ(copy.copyWith({.userId = "user-1", .assessmentId = 12}), keys);
}

TEST(ModuleKeys, DebugTextNamesFieldsButNotTheKey) {
    auto text = apply({kFullConfiguration}).toString();
    EXPECT_EQ(text.rfind("ModuleKeys(", 0), 0u);
    EXPECT_NE(text.find("userId: \"user-1\""), std::string::npos);
    EXPECT_NE(text.find("assessmentId: 12"), std::string::npos);
    EXPECT_EQ(text.find("key-1"), std::string::npos);
    EXPECT_NO_THROW(ModuleKeys{}.copyWith({.userId = std::string("\xff")}).toString());
}

}  // namespace
}  // namespace kinlo
