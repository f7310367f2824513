#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_loading_controller.h"
#include "kinlo_components/features/workout/presentation/workout_exercise/workout_session_run.h"
#include "kinlo_components/features/workout/tests/workout_fixture.h"
#include "kinlo_components/persistence/usage_data_manager.h"

namespace kinlo {
namespace {

using namespace workout_testing;

std::string demoExercise(int id, const std::string& name, const std::string& media) {
    const std::string base = "http://backend.test/media/" + media;
    return R"({"reps": 0, "rest": 10, "sets": 1, "duration": 8, "is_amrap": false, "is_timed": true, "exercise_id": )" +
           std::to_string(id) + R"(, "exercise_type": "timed", "exercise_data": {"id": )" + std::to_string(id) +
           R"(, "name": ")" + name + R"(", "exercise_video_url": ")" + base + R"(.mp4", "exercise_audio_name_url": ")" +
           base + R"(-name.mp3", "exercise_audio_cue_url": ")" + base + R"(-cue.mp3"}})";
}

// A generated workout in the demo content's shape: two blocks sharing a name, a block of two
// repetitions, a block of none, short exercises.
std::string demoSession() {
    return envelope(R"({"id": 501, "partner_id": 7, "created_at": "2024-03-01T08:30:00Z",
        "updated_at": "2024-03-01T08:30:00Z", "workout_template_body": {"workout_name": "lower body strength",
        "workout_duration": 20, "workout_modality": "Strength", "workout_description": "Legs.",
        "workout_area_of_body": "Lower Body", "workout_blocks": [
        {"block_name": "Warm-up", "number_of_repetitions": 1, "exercises": [)" +
                    demoExercise(308, "Arm Circles", "reach") + R"(]},
        {"block_name": "Strength Circuit", "number_of_repetitions": 2, "exercises": [)" +
                    demoExercise(301, "Bodyweight Squat", "squat") + ", " +
                    demoExercise(302, "Reverse Lunge", "lunge") + R"(]},
        {"block_name": "Finisher", "number_of_repetitions": 0, "exercises": [)" +
                    demoExercise(304, "Plank", "plank") + R"(]},
        {"block_name": "Warm-up", "number_of_repetitions": 1, "exercises": [)" +
                    demoExercise(309, "Cat Cow", "catcow") + "]}]}}");
}

// Something seen at a time in ms since the session page opened.
struct Event {
    long ms;
    std::string what;
    bool operator==(const Event&) const = default;
};
void PrintTo(const Event& e, std::ostream* os) { *os << e.ms << " " << e.what; }

std::string brief(const WorkoutSessionState& state) {
    return state.when(
        [](const WorkoutSessionState::ShowPhase& s) {
            return "phase " + std::to_string(s.currentBlock) + "/" + std::to_string(s.totalBlocks) + " " + s.block.blockName;
        },
        [](const WorkoutSessionState::ComingUp& s) {
            return "comingUp " + s.workoutExercise.exerciseData.name + " " + std::to_string(s.currentNumberExercise) +
                   "/" + std::to_string(s.totalExercises);
        },
        [](const WorkoutSessionState::ShowExercise& s) {
            return "exercise " + s.workoutExercise.exerciseData.name + " togo " + std::to_string(s.movesToGo);
        },
        [](const WorkoutSessionState::SessionComplete& s) {
            return "complete " + std::to_string(s.totalExercises);
        });
}

// The demo workout loaded as the overview has it, then the session page opened on it, over fake
// media whose latencies are those of the fakes: 10 ms for a cache lookup, 50 ms for a video.
class DemoSession : public BackendFixture, public ::testing::Test {
protected:
    DemoSession() {
        onSound = [this](const std::string& s) { note(s); };
        for (const char* media : {"reach", "squat", "lunge", "plank", "catcow"}) {
            const std::string url = std::string("http://backend.test/media/") + media + ".mp4";
            files.hold(url, std::string("/cache/") + media + ".mp4");
        }
    }

    void load() {
        chooseMiniWorkout(container, 12);
        http.reply(200, demoSession());
        overview = container.listen(buildrSessionLoadingControllerProvider, [](const AsyncValue<Workout>&) {});
        (void)container.read(buildrSessionLoadingControllerProvider);
        scheduler.advance(2010ms);
        const AsyncValue<Workout> loaded = container.read(buildrSessionLoadingControllerProvider);
        if (loaded.hasError()) {
            try {
                std::rethrow_exception(loaded.errorPtr());
            } catch (const std::exception& e) {
                FAIL() << e.what();
            }
        }
        ASSERT_EQ(loaded.kind(), AsyncValue<Workout>::Kind::data);
        opened = scheduler.now();
    }

    void open() {
        WorkoutSessionRun::Hooks hooks;
        hooks.closeSession = [this] { note("close session"); };
        hooks.closeSessionAndOverview = [this] { note("close session and overview"); };
        hooks.onChange = [this] { look(); };
        run = std::make_unique<WorkoutSessionRun>(container, std::move(hooks));
        look();
    }

    long nowMs() const {
        return static_cast<long>(std::chrono::duration_cast<Milliseconds>(scheduler.now() - opened).count());
    }
    void note(const std::string& what) { events.push_back({nowMs(), what}); }

    void look() {
        if (!run || !run->state()) return;
        const std::string state = brief(*run->state());
        if (state != seenState) {
            seenState = state;
            note(state);
        }
        if (auto* exercise = run->exercise(); exercise && exercise != seenExercise) {
            seenExercise = exercise;
            note("player " + exercise->player().timeText());
        }
    }

    void walkUntil(long ms) {
        while (nowMs() < ms) {
            scheduler.advance(1ms);
            look();
        }
    }

    TimePoint opened{};
    Subscription overview;
    std::unique_ptr<WorkoutSessionRun> run;
    std::vector<Event> events;
    std::string seenState;
    const void* seenExercise = nullptr;
};

TEST_F(DemoSession, PlaysEveryStateInOrderWithItsSounds) {
    ASSERT_NO_FATAL_FAILURE(load());
    open();
    walkUntil(100000);

    // Phase and coming-up screens wait 5 s; each move plays its 8 s once its video is found in the
    // cache. The name sound comes when the video is ready, half-way just under 5 s left (4
    // reported), the countdown signal just under 4 s left (3 reported).
    const auto move = [](long shown, const std::string& name, int togo, const std::string& media) {
        const long ready = shown + 10;
        return std::vector<Event>{{shown, "exercise " + name + " togo " + std::to_string(togo)},
                                  {ready, "player 0:08"},
                                  {ready + 50, "sound " + media + "-name.mp3"},
                                  {ready + 3001, "sound audio-half-way.mp3"},
                                  {ready + 4001, "sound audio-countdown.mp3"}};
    };
    // A screen's sound starts as it is made, before the page shows it.
    std::vector<Event> expected = {{0, "sound audio-welcome.mp3"},
                                   {0, "phase 1/4 Warm-up"},
                                   {5000, "comingUp Arm Circles 1/6"}};
    const auto append = [&expected](std::vector<Event> more) {
        expected.insert(expected.end(), more.begin(), more.end());
    };
    append(move(10000, "Arm Circles", 5, "reach"));
    append({{18010, "sound audio-welcome.mp3"}, {18010, "phase 2/4 Strength Circuit"}, {23010, "comingUp Bodyweight Squat 2/6"}});
    append(move(28010, "Bodyweight Squat", 4, "squat"));
    append({{36020, "comingUp Reverse Lunge 3/6"}});
    append(move(41020, "Reverse Lunge", 3, "lunge"));
    append({{49030, "comingUp Bodyweight Squat 4/6"}});
    append(move(54030, "Bodyweight Squat", 2, "squat"));
    append({{62040, "comingUp Reverse Lunge 5/6"}});
    append(move(67040, "Reverse Lunge", 1, "lunge"));
    // The last block shares the first one's name: it shows as phase 1 again.
    append({{75050, "sound audio-welcome.mp3"}, {75050, "phase 1/4 Warm-up"}, {80050, "comingUp Cat Cow 6/6"}});
    append(move(85050, "Cat Cow", 0, "catcow"));
    append({{93060, "sound audio-complete.mp3"}, {93060, "complete 6"}});
    EXPECT_EQ(events, expected);

    const UsageData usage = container.read(usageDataManagerProvider);
    EXPECT_EQ(usage.workoutsCompleted, 1);
    ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::complete);
    EXPECT_EQ(run->complete()->title(), "LOWER BODY STRENGTH");
    EXPECT_EQ(run->complete()->cards(),
              (std::vector<WorkoutCompleteScreen::Card>{{"assets/clock_icon.svg", "Time", "20 min"},
                                                        {"assets/stat_icon.svg", "Exercises", "6"},
                                                        {"assets/icon_body.svg", "Body Area", "Lower Body"},
                                                        {"assets/type_icon.svg", "Focus", "Strength"}}));
    run->complete()->close();
    EXPECT_EQ(events.back().what, "close session and overview");
}

}  // namespace
}  // namespace kinlo
