#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kinlo_components/features/workout/presentation/workout_pregenerated/workout_pregenerated_controller.h"
#include "kinlo_components/features/workout/tests/workout_fixture.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {
namespace {

using namespace workout_testing;
using State = AsyncValue<WorkoutPregeneratedState>;

WorkoutTemplate templateOf(std::int64_t id, std::vector<std::string> tags) {
    WorkoutTemplate t;
    t.id = id;
    t.name = "T" + std::to_string(id);
    t.tags = std::move(tags);
    return t;
}

WorkoutCategory categoryOf(std::string name, std::vector<std::string> tags) {
    WorkoutCategory c;
    c.name = std::move(name);
    c.tags = std::move(tags);
    return c;
}

std::vector<std::int64_t> idsOf(const ReadOnlyList<WorkoutTemplate>& templates) {
    std::vector<std::int64_t> ids;
    for (const WorkoutTemplate& t : templates) ids.push_back(t.id);
    return ids;
}

struct MatchCase {
    std::string name;
    std::vector<WorkoutCategory> configured;
    std::vector<WorkoutTemplate> all;
    // Per matched category: its name and its template ids.
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> matched;
};

class CategoryMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(CategoryMatching, KeepsTemplatesSharingATagInListOrder) {
    const MatchCase& c = GetParam();
    const auto matched =
        WorkoutPregeneratedController::matchCategories(c.configured, ReadOnlyList<WorkoutTemplate>(c.all));
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> got;
    for (const WorkoutCategory& category : matched) {
        got.emplace_back(category.name, idsOf(category.workoutTemplates));
        // The configured tags travel with the category.
        for (const WorkoutCategory& configured : c.configured) {
            if (configured.name == category.name) {
                EXPECT_EQ(category.tags, configured.tags);
            }
        }
    }
    EXPECT_EQ(got, c.matched);
}

INSTANTIATE_TEST_SUITE_P(
    Categories, CategoryMatching,
    ::testing::Values(
        MatchCase{"OneSharedTagIsEnough",
                  {categoryOf("Legs day", {"core", "legs"})},
                  {templateOf(1, {"legs"}), templateOf(2, {"arms"}), templateOf(3, {"strength", "core"})},
                  {{"Legs day", {1, 3}}}},
        MatchCase{"TagsCompareWithTheirCase",
                  {categoryOf("Legs day", {"core", "legs"})},
                  {templateOf(1, {"Legs"}), templateOf(2, {"LEGS", "Core"})},
                  {}},
        MatchCase{"ATemplateMayBeInSeveralCategories",
                  {categoryOf("Core", {"core"}), categoryOf("Legs", {"legs"})},
                  {templateOf(1, {"core", "legs"}), templateOf(2, {"legs"})},
                  {{"Core", {1}}, {"Legs", {1, 2}}}},
        MatchCase{
            "ACategoryWithoutMatchIsDroppedAndOrderIsKept",
            {categoryOf("Desk", {"desk"}), categoryOf("Morning", {"morning"}), categoryOf("Core", {"core"})},
            {templateOf(5, {"core"}), templateOf(6, {"desk"})},
            {{"Desk", {6}}, {"Core", {5}}}},
        MatchCase{
            "NoTagsMatchNothing", {categoryOf("Empty", {})}, {templateOf(1, {}), templateOf(2, {"a"})}, {}}),
    [](const auto& info) { return info.param.name; });

std::string templatesJson(const std::vector<WorkoutTemplate>& templates) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const WorkoutTemplate& t : templates) {
        WorkoutTemplate complete = t;
        complete.modality = "Strength";
        complete.duration = 10;
        list.push_back(complete.toJson());
    }
    return envelope(list.dump());
}

SharedJson categoriesJson(const std::string& text) {
    return std::make_shared<const nlohmann::ordered_json>(nlohmann::ordered_json::parse(text));
}

class PregeneratedFixture : public BackendFixture, public ::testing::Test {
protected:
    void open() {
        page = container.listen(workoutPregeneratedControllerProvider, [](const State&) {});
        (void)container.read(workoutPregeneratedControllerProvider);
    }
    State state() { return container.read(workoutPregeneratedControllerProvider); }
    void replyLists(const std::vector<WorkoutTemplate>& recommended,
                    const std::vector<WorkoutTemplate>& all) {
        http.reply(200, templatesJson(recommended));
        http.reply(200, templatesJson(all));
    }
    Subscription page;
};

TEST_F(PregeneratedFixture, RecommendedFirstThenAllWithoutAQuery) {
    replyLists({templateOf(1, {"recommended"})}, {templateOf(1, {"recommended"}), templateOf(2, {})});
    open();
    ASSERT_EQ(http.requests().size(), 1u);
    EXPECT_EQ(pathOf(http.requests()[0].url), "/api/v1/workout_templates/list");
    EXPECT_EQ(queryOf(http.requests()[0].url), (QueryParameters{{"tags", "recommended"}}));
    answer();
    ASSERT_EQ(http.requests().size(), 2u);
    bool hasQuery = true;
    EXPECT_TRUE(queryOf(http.requests()[1].url, &hasQuery).empty());
    EXPECT_FALSE(hasQuery) << http.requests()[1].url;
    answer();
    // No category configured: every template, and the recommended ones kept beside them.
    ASSERT_EQ(state().kind(), State::Kind::data);
    EXPECT_EQ(idsOf(state().value().recommendedWorkouts), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(idsOf(state().value().workouts), (std::vector<std::int64_t>{1, 2}));
    EXPECT_TRUE(state().value().categoriesWithWorkouts.empty());
}

TEST_F(PregeneratedFixture, ConfiguredCategoriesTakeTheirTemplatesAndEmptyTheFullList) {
    configure("user-a",
              categoriesJson(R"([{"name": "Legs", "tags": ["legs"]}, {"name": "Desk", "tags": ["desk"]}])"));
    replyLists({templateOf(3, {})}, {templateOf(1, {"legs"}), templateOf(2, {"Legs"})});
    open();
    answer();
    answer();
    ASSERT_EQ(state().kind(), State::Kind::data);
    const State current = state();
    const WorkoutPregeneratedState& s = current.value();
    EXPECT_EQ(idsOf(s.recommendedWorkouts), (std::vector<std::int64_t>{3}));
    ASSERT_EQ(s.categoriesWithWorkouts.size(), 1u);
    EXPECT_EQ(s.categoriesWithWorkouts[0].name, "Legs");
    EXPECT_EQ(idsOf(s.categoriesWithWorkouts[0].workoutTemplates), (std::vector<std::int64_t>{1}));
    EXPECT_TRUE(s.workouts.empty());
}

TEST_F(PregeneratedFixture, EveryConfigurationFetchesBothListsAgain) {
    replyLists({}, {templateOf(1, {"legs"})});
    open();
    answer();
    answer();
    ASSERT_EQ(http.requests().size(), 2u);

    // The same categories again: still a new message, so both lists are fetched anew.
    for (int message = 0; message < 2; ++message) {
        replyLists({}, {templateOf(1, {"legs"})});
        configure("user-a", categoriesJson(R"([{"name": "Legs", "tags": ["legs"]}])"));
        scheduler.runPending();
        EXPECT_TRUE(state().isLoading());
        answer();
        answer();
        EXPECT_EQ(http.requests().size(), 4u + 2u * static_cast<std::size_t>(message));
        ASSERT_EQ(state().kind(), State::Kind::data);
        EXPECT_EQ(state().value().categoriesWithWorkouts.size(), 1u);
    }
}

TEST_F(PregeneratedFixture, AFailedListIsTheErrorState) {
    for (const bool allFails : {false, true}) {
        SCOPED_TRACE(allFails ? "all templates" : "recommended");
        if (allFails) {
            http.reply(200, templatesJson({}));
            http.reply(200, R"({"success": false, "error_message": "down"})");
        } else {
            http.reply(500, "{}");
        }
        open();
        answer();
        answer();
        EXPECT_EQ(state().kind(), State::Kind::error);
        EXPECT_EQ(http.scriptedReplies(), 0u);
        page.reset();
        scheduler.runPending();
    }
}

TEST_F(PregeneratedFixture, ACategoryThatIsNotOneFailsWithTheDecodingError) {
    configure("user-a", categoriesJson(R"([{"tags": ["legs"]}])"));
    replyLists({}, {});
    open();
    scheduler.runPending();
    ASSERT_EQ(state().kind(), State::Kind::error);
    EXPECT_THROW(std::rethrow_exception(state().errorPtr()), json::JsonError);
    EXPECT_TRUE(http.requests().empty());
}

TEST(WorkoutPregeneratedState, CopiesAndNamesItsFields) {
    WorkoutPregeneratedState s;
    s.recommendedWorkouts = std::vector<WorkoutTemplate>{templateOf(1, {})};
    const WorkoutPregeneratedState copy =
        s.copyWith({.workouts = ReadOnlyList<WorkoutTemplate>({templateOf(2, {})})});
    EXPECT_EQ(copy.recommendedWorkouts, s.recommendedWorkouts);
    EXPECT_EQ(idsOf(copy.workouts), (std::vector<std::int64_t>{2}));
    EXPECT_NE(copy, s);
    EXPECT_NE(std::hash<WorkoutPregeneratedState>{}(copy), std::hash<WorkoutPregeneratedState>{}(s));
    EXPECT_EQ(s.toString().rfind("WorkoutPregeneratedState(recommendedWorkouts: [WorkoutTemplate(", 0), 0u)
        << s.toString();
    EXPECT_NE(s.toString().find("categoriesWithWorkouts: [], workouts: []"), std::string::npos)
        << s.toString();
}

}  // namespace
}  // namespace kinlo
