#include "kinlo_components/features/workout/presentation/workout_exercise/workout_session_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_loading_controller.h"
#include "kinlo_components/persistence/usage_data_manager.h"
#include "kinlo_runtime/manual_scheduler.h"

namespace kinlo {
namespace {

WorkoutExercise move(const std::string& name, std::int64_t seconds = 8) {
    WorkoutExercise exercise;
    exercise.duration = seconds;
    exercise.exerciseData.name = name;
    return exercise;
}

WorkoutBlock block(const std::string& name, std::int64_t repetitions,
                   std::vector<WorkoutExercise> exercises) {
    WorkoutBlock b;
    b.blockName = name;
    b.numberOfRepetitions = repetitions;
    b.workoutExercises = std::move(exercises);
    return b;
}

Workout workoutOf(std::vector<WorkoutBlock> blocks) {
    Workout w;
    w.id = 41;
    w.workoutTemplateBody.workoutName = "demo";
    w.workoutTemplateBody.workoutBlocks = std::move(blocks);
    return w;
}

// One state, in a short form a reader can check against the screens: which screen and what it shows.
std::string brief(const WorkoutSessionState& state) {
    return state.when(
        [](const WorkoutSessionState::ShowPhase& s) {
            return "phase " + std::to_string(s.currentBlock) + "/" + std::to_string(s.totalBlocks) + " " +
                   s.block.blockName + " " + std::to_string(s.seconds) + "s";
        },
        [](const WorkoutSessionState::ComingUp& s) {
            return "comingUp " + s.workoutExercise.exerciseData.name + " " +
                   std::to_string(s.currentNumberExercise) + "/" + std::to_string(s.totalExercises) + " " +
                   std::to_string(s.seconds) + "s";
        },
        [](const WorkoutSessionState::ShowExercise& s) {
            return "exercise " + s.workoutExercise.exerciseData.name + "@" +
                   s.workoutExercise.blockName.value_or("-") + " " + std::to_string(s.currentNumberExercise) +
                   "/" + std::to_string(s.totalExercises) + " togo " + std::to_string(s.movesToGo) + " in " +
                   s.currentBlocName;
        },
        [](const WorkoutSessionState::SessionComplete& s) {
            return "complete " + std::to_string(s.totalExercises) + " " + std::to_string(s.seconds) + "s";
        });
}

// The session as its page holds it: the loaded workout given to the loading unit, the controller
// listened to.
class SessionFixture {
public:
    explicit SessionFixture(const Workout& workout) {
        container.overrideWithValue(buildrSessionLoadingControllerProvider,
                                    AsyncValue<Workout>::data(workout));
        page = container.listen(workoutSessionControllerProvider,
                                [this](const WorkoutSessionState& s) { seen.push_back(brief(s)); });
        seen.push_back(brief(container.read(workoutSessionControllerProvider)));
    }
    WorkoutSessionController& controller() {
        return container.read(workoutSessionControllerProvider.notifier());
    }

    ManualScheduler scheduler;
    Container container{scheduler};
    Subscription page;
    std::vector<std::string> seen;
};

enum class Op { next, previous, comingUp, exercise, phase, success };

struct WalkCase {
    std::string name;
    std::vector<WorkoutBlock> blocks;
    // The moves, as name@block.
    std::vector<std::string> moves;
    std::int64_t totalBlocks;
    std::vector<Op> ops;
    // The first state, then one per operation (an operation that does nothing adds none).
    std::vector<std::string> states;
};

class SessionWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(SessionWalk, FlattensAndWalksAsTheScreensDriveIt) {
    const WalkCase& c = GetParam();
    SessionFixture session(workoutOf(c.blocks));
    WorkoutSessionController& controller = session.controller();

    std::vector<std::string> moves;
    for (const WorkoutExercise& m : controller.workoutExercises())
        moves.push_back(m.exerciseData.name + "@" + m.blockName.value_or("-"));
    EXPECT_EQ(moves, c.moves);
    EXPECT_EQ(controller.totalExercises(), static_cast<std::int64_t>(c.moves.size()));
    EXPECT_EQ(controller.totalBlocks(), c.totalBlocks);

    const std::map<Op, std::function<void()>> run = {
        {Op::next, [&] { controller.setNextExercise(); }},
        {Op::previous, [&] { controller.setPreviousExercise(); }},
        {Op::comingUp, [&] { controller.showComingUp(); }},
        {Op::exercise, [&] { controller.showExercise(); }},
        {Op::phase, [&] { controller.showPhase(); }},
        {Op::success, [&] { controller.showSuccess(); }},
    };
    for (Op op : c.ops) {
        run.at(op)();
        session.scheduler.runPending();
    }
    EXPECT_EQ(session.seen, c.states);
}

using enum Op;
const auto A = move("A");
const auto B = move("B");
const auto C = move("C");

INSTANTIATE_TEST_SUITE_P(
    Workouts, SessionWalk,
    ::testing::Values(
        WalkCase{"OneBlockTwoMoves",
                 {block("W", 1, {A, B})},
                 {"A@W", "B@W"},
                 1,
                 {comingUp, exercise, next, exercise, success},
                 {"phase 1/1 W 5s", "comingUp A 1/2 5s", "exercise A@W 1/2 togo 1 in W", "comingUp B 2/2 5s",
                  "exercise B@W 2/2 togo 0 in W", "complete 2 5s"}},
        WalkCase{"ANewBlockOpensWithItsPhase",
                 {block("X", 1, {A}), block("Y", 1, {B})},
                 {"A@X", "B@Y"},
                 2,
                 {comingUp, exercise, next, comingUp, exercise, success},
                 {"phase 1/2 X 5s", "comingUp A 1/2 5s", "exercise A@X 1/2 togo 1 in X", "phase 2/2 Y 5s",
                  "comingUp B 2/2 5s", "exercise B@Y 2/2 togo 0 in Y", "complete 2 5s"}},
        WalkCase{"RepetitionsRepeatTheBlockWithoutAPhaseBetween",
                 {block("R", 2, {A, B})},
                 {"A@R", "B@R", "A@R", "B@R"},
                 1,
                 {exercise, next, next, next},
                 {"phase 1/1 R 5s", "exercise A@R 1/4 togo 3 in R", "comingUp B 2/4 5s", "comingUp A 3/4 5s",
                  "comingUp B 4/4 5s"}},
        WalkCase{"ABlockOfNoRepetitionsPlaysNothingButCounts",
                 {block("X", 1, {A}), block("Zero", 0, {B}), block("Y", 1, {C})},
                 {"A@X", "C@Y"},
                 3,
                 {exercise, next},
                 {"phase 1/3 X 5s", "exercise A@X 1/2 togo 1 in X", "phase 3/3 Y 5s"}},
        WalkCase{"TwoBlocksOfOneNameActAsTheFirst",
                 {block("Same", 1, {A}), block("Other", 1, {B}), block("Same", 1, {C})},
                 {"A@Same", "B@Other", "C@Same"},
                 3,
                 {exercise, next, exercise, next, exercise},
                 {"phase 1/3 Same 5s", "exercise A@Same 1/3 togo 2 in Same", "phase 2/3 Other 5s",
                  "exercise B@Other 2/3 togo 1 in Other", "phase 1/3 Same 5s",
                  "exercise C@Same 3/3 togo 0 in Same"}},
        WalkCase{"ConsecutiveBlocksOfOneNameHaveNoPhaseBetween",
                 {block("Same", 1, {A}), block("Same", 1, {B})},
                 {"A@Same", "B@Same"},
                 2,
                 {exercise, next},
                 {"phase 1/2 Same 5s", "exercise A@Same 1/2 togo 1 in Same", "comingUp B 2/2 5s"}},
        WalkCase{"BackFromBlockTwoReturnsToTheLastMoveOfBlockOne",
                 {block("X", 1, {A, B}), block("Y", 1, {C})},
                 {"A@X", "B@X", "C@Y"},
                 2,
                 {next, next, previous, previous},
                 {"phase 1/2 X 5s", "comingUp B 2/3 5s", "phase 2/2 Y 5s", "exercise B@X 2/3 togo 1 in X",
                  "exercise A@X 1/3 togo 2 in X"}},
        WalkCase{"NothingBeforeTheFirstOrAfterTheLastMove",
                 {block("W", 1, {A, B})},
                 {"A@W", "B@W"},
                 1,
                 {previous, next, next, phase},
                 {"phase 1/1 W 5s", "comingUp B 2/2 5s", "phase 1/1 W 5s"}}),
    [](const auto& info) { return info.param.name; });

TEST(WorkoutSessionController, ABlockNumberFollowsTheBlockLookupAfterPrevious) {
    SessionFixture session(workoutOf({block("X", 1, {A}), block("Y", 1, {B})}));
    auto& controller = session.controller();
    controller.setNextExercise();
    EXPECT_EQ(controller.currentNumberBlock(), 2);
    controller.setPreviousExercise();
    EXPECT_EQ(controller.currentNumberBlock(), 1);
    EXPECT_EQ(controller.currentWorkoutBloc().blockName, "X");
    EXPECT_EQ(controller.movesToGo(), 1);
}

TEST(WorkoutSessionController, EveryShowSuccessCountsACompletedWorkout) {
    SessionFixture session(workoutOf({block("W", 1, {A})}));
    auto& usage = session.container.read(usageDataManagerProvider.notifier());
    EXPECT_EQ(usage.state().workoutsCompleted, 0);
    session.controller().showSuccess();
    EXPECT_EQ(usage.state().workoutsCompleted, 1);
    session.controller().showSuccess();
    EXPECT_EQ(usage.state().workoutsCompleted, 2);
    EXPECT_EQ(usage.state().workoutsStarted, 0);
}

TEST(WorkoutSessionController, TheStateNamesItsVariantAndFields) {
    SessionFixture session(workoutOf({block("W", 1, {A})}));
    const std::string text = session.container.read(workoutSessionControllerProvider).toString();
    EXPECT_EQ(
        text.rfind(
            "WorkoutSessionState.showPhase(seconds: 5, currentBlock: 1, totalBlocks: 1, block: WorkoutBlock(",
            0),
        0u)
        << text;
}

struct EmptyCase {
    std::string name;
    std::vector<WorkoutBlock> blocks;
};

class WorkoutWithoutMoves : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(WorkoutWithoutMoves, CannotStartAndSaysWhy) {
    ManualScheduler scheduler;
    Container container(scheduler);
    container.overrideWithValue(buildrSessionLoadingControllerProvider,
                                AsyncValue<Workout>::data(workoutOf(GetParam().blocks)));
    try {
        (void)container.read(workoutSessionControllerProvider);
        ADD_FAILURE() << "a session without moves started";
    } catch (const WorkoutSessionUnavailable& e) {
        EXPECT_EQ(e.reason(), WorkoutSessionUnavailable::Reason::noExercises);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Workouts, WorkoutWithoutMoves,
    ::testing::Values(EmptyCase{"NoBlocks", {}}, EmptyCase{"OnlyZeroRepetitions", {block("Z", 0, {A, B})}},
                      EmptyCase{"OnlyEmptyBlocks", {block("E", 3, {}), block("F", 1, {})}}),
    [](const auto& info) { return info.param.name; });

TEST(WorkoutSessionController, NeedsALoadedWorkout) {
    ManualScheduler scheduler;
    Container container(scheduler);
    container.overrideWithValue(buildrSessionLoadingControllerProvider, AsyncValue<Workout>::loading());
    try {
        (void)container.read(workoutSessionControllerProvider);
        ADD_FAILURE() << "a session started without a workout";
    } catch (const WorkoutSessionUnavailable& e) {
        EXPECT_EQ(e.reason(), WorkoutSessionUnavailable::Reason::noWorkout);
    }
}

}  // namespace
}  // namespace kinlo
