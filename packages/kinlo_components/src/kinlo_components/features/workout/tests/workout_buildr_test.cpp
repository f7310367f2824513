#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_input_controller.h"
#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_loading_controller.h"
#include "kinlo_components/features/workout/tests/workout_fixture.h"
#include "kinlo_components/services/plain_exception.h"

namespace kinlo {
namespace {

using namespace workout_testing;
using Questions = AsyncValue<std::vector<WorkoutQuestion>>;
using Loaded = AsyncValue<Workout>;

// The builder page open over the backend: its questions and the button's validity watched.
class BuilderFixture : public BackendFixture, public ::testing::Test {
protected:
    void openBuilder() {
        http.reply(200, kAttributes);
        http.reply(200, kEquipment);
        questionsWatch = container.listen(buildrSessionInputControllerProvider, [](const Questions&) {});
        validWatch = container.listen(validWorkoutBuildrProvider, [](const bool&) {});
        answer();
        answer();
        ASSERT_EQ(container.read(buildrSessionInputControllerProvider).kind(), Questions::Kind::data);
    }
    BuildrSessionInputController& input() {
        return container.read(buildrSessionInputControllerProvider.notifier());
    }
    std::vector<WorkoutQuestion> questions() { return input().questions(); }
    bool valid() { return container.read(validWorkoutBuildrProvider); }

    // A tap on the answer `answerId` of question `questionId`, as the button does it.
    void tap(std::int64_t questionId, std::int64_t answerId) {
        for (const WorkoutQuestion& q : questions()) {
            if (q.id != questionId) continue;
            for (const QuestionAnswer& a : q.answers) {
                if (a.id == answerId) {
                    input().toggleAnswer(a, q.multipleChoice);
                    scheduler.runPending();
                    return;
                }
            }
        }
        FAIL() << "no answer " << answerId << " in question " << questionId;
    }

    // BUILD SESSION, and the loading page that watches the result.
    void buildSession() {
        startBuiltSession(container);
        loadingWatch = container.listen(buildrSessionLoadingControllerProvider, [](const Loaded&) {});
        scheduler.runPending();
    }

    Subscription questionsWatch;
    Subscription validWatch;
    Subscription loadingWatch;
};

TEST_F(BuilderFixture, FourQuestionsFromAttributesThenEquipment) {
    http.reply(200, kAttributes);
    http.reply(200, kEquipment);
    questionsWatch = container.listen(buildrSessionInputControllerProvider, [](const Questions&) {});
    ASSERT_EQ(http.requests().size(), 1u);
    EXPECT_EQ(pathOf(http.requests()[0].url), "/api/v1/workout_templates/attributes");
    answer();
    ASSERT_EQ(http.requests().size(), 2u);
    EXPECT_EQ(pathOf(http.requests()[1].url), "/api/v1/exercises/equipment");
    answer();

    struct Expected {
        std::int64_t id;
        std::string type, question, icon;
        bool multiple;
        std::vector<std::string> descriptions, values;
        std::vector<std::int64_t> answerIds;
    };
    const std::vector<Expected> expected = {
        {0,
         "Time",
         "Select the length of your session:",
         "assets/clock_icon.svg",
         false,
         {"15 min", "30 min"},
         {"15", "30"},
         {0, 1}},
        {1,
         "Equipment",
         "Select the equipment available to you.",
         "assets/weight_icon.svg",
         true,
         {"Dumbbell", "Kettlebell", "Mat"},
         {"Dumbbell", "Kettlebell", "Mat"},
         {3, 7, 9}},
        {2,
         "Body Area",
         "Choose what area to work on this session:",
         "assets/icon_body.svg",
         false,
         {"Upper Body", "Lower Body"},
         {"Upper Body", "Lower Body"},
         {0, 1}},
        {3,
         "Focus",
         "Choose what area to work on this session:",
         "assets/type_icon.svg",
         false,
         {"Strength", "Mobility"},
         {"Strength", "Mobility"},
         {0, 1}},
    };
    const auto got = questions();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].type);
        EXPECT_EQ(got[i].id, expected[i].id);
        EXPECT_EQ(got[i].type, expected[i].type);
        EXPECT_EQ(got[i].question, expected[i].question);
        EXPECT_EQ(got[i].icon, expected[i].icon);
        EXPECT_EQ(got[i].multipleChoice, expected[i].multiple);
        EXPECT_FALSE(got[i].expanded);
        EXPECT_EQ(got[i].answersSelected, "");
        std::vector<std::string> descriptions, values;
        std::vector<std::int64_t> ids;
        for (const QuestionAnswer& a : got[i].answers) {
            descriptions.push_back(a.description);
            values.push_back(a.value);
            ids.push_back(a.id);
            EXPECT_EQ(a.questionId, expected[i].id);
            EXPECT_FALSE(a.selected);
        }
        EXPECT_EQ(descriptions, expected[i].descriptions);
        EXPECT_EQ(values, expected[i].values);
        EXPECT_EQ(ids, expected[i].answerIds);
    }
}

struct TapCase {
    std::string name;
    // (question id, answer id), in tap order.
    std::vector<std::pair<std::int64_t, std::int64_t>> taps;
    // answersSelected of questions 0 to 3.
    std::vector<std::string> answersSelected;
    bool valid;
    // The query of the generated workout's request (only when valid).
    QueryParameters query;
};

class BuilderTaps : public BuilderFixture, public ::testing::WithParamInterface<TapCase> {};

TEST_P(BuilderTaps, SelectValidateAndRequest) {
    const TapCase& c = GetParam();
    openBuilder();
    for (const auto& [question, answer] : c.taps) tap(question, answer);

    std::vector<std::string> selectedTexts;
    for (const WorkoutQuestion& q : questions()) selectedTexts.push_back(q.answersSelected);
    EXPECT_EQ(selectedTexts, c.answersSelected);
    EXPECT_EQ(valid(), c.valid);
    if (!c.valid) return;

    // At two seconds the builder refetches its questions, then the workout is asked for.
    http.reply(200, kAttributes);
    http.reply(200, envelope(workoutJson()));
    http.reply(200, kEquipment);
    buildSession();
    scheduler.advance(2000ms);
    ASSERT_EQ(http.requests().size(), 4u);
    const std::string& url = http.requests()[3].url;
    EXPECT_EQ(pathOf(url), "/api/v1/workout_templates/generate_workout_from_attributes");
    EXPECT_EQ(queryOf(url), c.query);
    answer();
    EXPECT_EQ(container.read(buildrSessionLoadingControllerProvider).kind(), Loaded::Kind::data);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BuilderTaps,
    ::testing::Values(
        TapCase{"OneOfEach",
                {{0, 1}, {1, 3}, {2, 0}, {3, 1}},
                {"30 min", "Dumbbell", "Upper Body", "Mobility"},
                true,
                {{"duration", "30"},
                 {"area_of_body", "Upper Body"},
                 {"modality", "Mobility"},
                 {"user_id", "user-a"},
                 {"available_equipment[3]", "3"}}},
        TapCase{"ASingleChoiceMovesToTheTappedAnswer", {{0, 0}, {0, 1}}, {"30 min", "", "", ""}, false, {}},
        TapCase{"TappingTheChosenAnswerClearsIt", {{0, 0}, {0, 1}, {0, 1}}, {"", "", "", ""}, false, {}},
        TapCase{"EquipmentIsMultipleChoiceInListOrder",
                {{0, 0}, {1, 7}, {1, 3}, {2, 1}},
                {"15 min", "Dumbbell\nKettlebell", "Lower Body", ""},
                true,
                {{"duration", "15"},
                 {"area_of_body", "Lower Body"},
                 {"user_id", "user-a"},
                 {"available_equipment[3]", "3"},
                 {"available_equipment[7]", "7"}}},
        TapCase{"ALengthAndThreePiecesAreFourAnswers",
                {{0, 0}, {1, 3}, {1, 7}, {1, 9}},
                {"15 min", "Dumbbell\nKettlebell\nMat", "", ""},
                true,
                {{"duration", "15"},
                 {"user_id", "user-a"},
                 {"available_equipment[3]", "3"},
                 {"available_equipment[7]", "7"},
                 {"available_equipment[9]", "9"}}},
        TapCase{"ThreeAnswersAreNotEnough",
                {{0, 0}, {1, 3}, {2, 0}},
                {"15 min", "Dumbbell", "Upper Body", ""},
                false,
                {}},
        TapCase{"AnUntappedPieceOfEquipmentStaysOff",
                {{1, 3}, {1, 7}, {1, 3}},
                {"", "Kettlebell", "", ""},
                false,
                {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(BuilderFixture, TheLoadingStepWaitsTwoSecondsThenClearsTheBuilder) {
    openBuilder();
    tap(0, 0);
    tap(1, 3);
    tap(2, 0);
    tap(3, 0);
    ASSERT_TRUE(valid());

    http.reply(200, kAttributes);
    http.reply(200, envelope(workoutJson()));
    http.reply(200, kEquipment);
    buildSession();
    scheduler.advance(1999ms);
    EXPECT_EQ(http.requests().size(), 2u);
    EXPECT_TRUE(container.read(buildrSessionLoadingControllerProvider).isLoading());

    // At two seconds the builder below is sent to fetch its questions again, and then the workout.
    scheduler.advance(1ms);
    ASSERT_EQ(http.requests().size(), 4u);
    EXPECT_EQ(pathOf(http.requests()[2].url), "/api/v1/workout_templates/attributes");
    EXPECT_EQ(pathOf(http.requests()[3].url), "/api/v1/workout_templates/generate_workout_from_attributes");
    answer();
    const Loaded loaded = container.read(buildrSessionLoadingControllerProvider);
    ASSERT_EQ(loaded.kind(), Loaded::Kind::data);
    EXPECT_EQ(loaded.value().id, 77);
    // Each block once, whatever its repetitions.
    EXPECT_EQ(container.read(totalWorkoutExercisesCountProvider), 3);

    answer();
    ASSERT_EQ(http.requests().size(), 5u);
    for (const WorkoutQuestion& q : questions()) {
        EXPECT_EQ(q.answersSelected, "") << q.type;
        for (const QuestionAnswer& a : q.answers) EXPECT_FALSE(a.selected) << q.type << " " << a.description;
    }
    EXPECT_FALSE(valid());
}

TEST_F(BuilderFixture, TheWaitHoldsWhateverTheBackendsSpeed) {
    // Without a builder on the stack (a pre-made session), nothing but the workout is asked for.
    chooseMiniWorkout(container, 12);
    http.reply(200, envelope(workoutJson()));
    loadingWatch = container.listen(buildrSessionLoadingControllerProvider, [](const Loaded&) {});
    EXPECT_EQ(container.read(totalWorkoutExercisesCountProvider), 0);
    scheduler.advance(1999ms);
    EXPECT_TRUE(http.requests().empty());
    scheduler.advance(1ms);
    ASSERT_EQ(http.requests().size(), 1u);
    const std::string& url = http.requests()[0].url;
    EXPECT_EQ(pathOf(url), "/api/v1/workout_templates/12/generate_workout");
    EXPECT_EQ(queryOf(url), (QueryParameters{{"user_id", "user-a"}}));
    EXPECT_TRUE(container.read(buildrSessionLoadingControllerProvider).isLoading());
    answer();
    EXPECT_EQ(container.read(buildrSessionLoadingControllerProvider).kind(), Loaded::Kind::data);
}

TEST_F(BuilderFixture, BuildSessionForgetsAChosenPremadeSession) {
    openBuilder();
    chooseMiniWorkout(container, 12);
    tap(0, 1);
    tap(1, 3);
    tap(1, 9);
    tap(3, 0);
    http.reply(200, kAttributes);
    http.reply(200, envelope(workoutJson()));
    http.reply(200, kEquipment);
    buildSession();
    EXPECT_EQ(container.read(selectedWorkoutIdProvider), std::nullopt);
    scheduler.advance(2000ms);
    EXPECT_EQ(pathOf(http.requests()[3].url), "/api/v1/workout_templates/generate_workout_from_attributes");
    EXPECT_EQ(queryOf(http.requests()[3].url), (QueryParameters{{"duration", "30"},
                                                                {"modality", "Strength"},
                                                                {"user_id", "user-a"},
                                                                {"available_equipment[3]", "3"},
                                                                {"available_equipment[9]", "9"}}));
}

TEST_F(BuilderFixture, AFailedWorkoutRequestIsTheErrorState) {
    chooseMiniWorkout(container, 99);
    http.reply(200, R"({"success": false, "error_message": "no such template"})");
    loadingWatch = container.listen(buildrSessionLoadingControllerProvider, [](const Loaded&) {});
    scheduler.advance(2000ms);
    answer();
    const Loaded loaded = container.read(buildrSessionLoadingControllerProvider);
    ASSERT_EQ(loaded.kind(), Loaded::Kind::error);
    EXPECT_EQ(container.read(totalWorkoutExercisesCountProvider), 0);
    try {
        std::rethrow_exception(loaded.errorPtr());
    } catch (const PlainException& e) {
        EXPECT_EQ(e.message(), "Exception: no such template");
    }
}

TEST_F(BuilderFixture, AFailedAttributesOrEquipmentFetchIsTheErrorState) {
    for (const bool equipmentFails : {false, true}) {
        SCOPED_TRACE(equipmentFails ? "equipment" : "attributes");
        if (equipmentFails) {
            http.reply(200, kAttributes);
            http.reply(500, "{}");
        } else {
            http.reply(200, R"({"success": false})");
        }
        questionsWatch = container.listen(buildrSessionInputControllerProvider, [](const Questions&) {});
        answer();
        answer();
        EXPECT_EQ(container.read(buildrSessionInputControllerProvider).kind(), Questions::Kind::error);
        EXPECT_EQ(http.scriptedReplies(), 0u);
        questionsWatch.reset();
        scheduler.runPending();
    }
    EXPECT_EQ(http.requests().size(), 3u);
}

TEST_F(BuilderFixture, ANewUserIdRequestsAgainForThatUser) {
    chooseMiniWorkout(container, 12);
    http.reply(200, envelope(workoutJson(1)));
    loadingWatch = container.listen(buildrSessionLoadingControllerProvider, [](const Loaded&) {});
    scheduler.advance(2000ms);
    answer();
    http.reply(200, envelope(workoutJson(2)));
    configure("user-b");
    scheduler.advance(2000ms);
    ASSERT_EQ(http.requests().size(), 2u);
    EXPECT_EQ(queryOf(http.requests()[1].url), (QueryParameters{{"user_id", "user-b"}}));
    answer();
    EXPECT_EQ(container.read(buildrSessionLoadingControllerProvider).value().id, 2);
}

}  // namespace
}  // namespace kinlo
