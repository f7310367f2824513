#include "kinlo_components/features/workout/presentation/workout_exercise/workout_session_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kinlo_components/features/workout/presentation/audio_settings_controller.h"
#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_loading_controller.h"
#include "kinlo_components/features/workout/tests/workout_fixture.h"
#include "kinlo_components/persistence/usage_data_manager.h"

namespace kinlo {
namespace {

using namespace workout_testing;

using Json = nlohmann::ordered_json;

// The demo backend's content.
Json demoContent() {
    std::ifstream file(KINLO_DEMO_WORKOUTS);
    if (!file) throw std::runtime_error(std::string("cannot read ") + KINLO_DEMO_WORKOUTS);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string based;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, 6, "{base}") == 0) {
            based += kBase;
            at += 6;
        } else {
            based += text[at++];
        }
    }
    return Json::parse(based);
}

std::string idText(const Json& id) {
    return id.is_string() ? id.get<std::string>() : std::to_string(id.get<long>());
}

// The demo template "Quick Demo Circuit" as the backend serves it generated: each exercise slot
// carries its exercise as "exercise_data", equipment ids turned into equipment objects.
Json demoWorkout(const Json& content) {
    const Json* chosen = nullptr;
    for (const Json& t : content.at("templates"))
        if (t.at("name") == "Quick Demo Circuit") chosen = &t;
    if (!chosen) throw std::runtime_error("the demo content lost its quick circuit");
    Json blocks = Json::array();
    for (const Json& block : chosen->at("blocks")) {
        Json played = block;
        Json exercises = Json::array();
        for (const Json& slot : block.at("exercises")) {
            Json withData = slot;
            for (const Json& exercise : content.at("exercises")) {
                if (idText(exercise.at("id")) != idText(slot.at("exercise_id"))) continue;
                Json data = exercise;
                data.erase("equipment_ids");
                Json equipment = Json::array();
                for (const Json& id : exercise.at("equipment_ids"))
                    for (const Json& piece : content.at("equipment"))
                        if (piece.at("id") == id) equipment.push_back(piece);
                data["exercise_equipment"] = equipment;
                withData["exercise_data"] = data;
            }
            exercises.push_back(withData);
        }
        played["exercises"] = exercises;
        blocks.push_back(played);
    }
    return Json{{"id", 501},
                {"workout_template_body",
                 {{"workout_name", chosen->at("name")},
                  {"workout_blocks", blocks},
                  {"workout_duration", chosen->at("duration")},
                  {"workout_modality", chosen->at("modality")},
                  {"workout_description", chosen->at("description")},
                  {"workout_area_of_body", chosen->at("area_of_body")}}},
                {"partner_id", 7},
                {"created_at", "2024-03-01T08:30:00Z"},
                {"updated_at", "2024-03-01T08:30:00Z"}};
}

std::string fileName(const std::string& url) {
    return url.substr(url.rfind('/') + 1);
}

// Something seen at a time in ms since the session page opened.
struct Event {
    long ms;
    std::string what;
    bool operator==(const Event&) const = default;
};
void PrintTo(const Event& e, std::ostream* os) {
    *os << e.ms << " " << e.what;
}

std::string brief(const WorkoutSessionState& state) {
    return state.when(
        [](const WorkoutSessionState::ShowPhase& s) {
            return "phase " + std::to_string(s.currentBlock) + "/" + std::to_string(s.totalBlocks) + " " +
                   s.block.blockName;
        },
        [](const WorkoutSessionState::ComingUp& s) {
            return "comingUp " + s.workoutExercise.exerciseData.name + " " +
                   std::to_string(s.currentNumberExercise) + "/" + std::to_string(s.totalExercises);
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
    explicit DemoSession(FileCache* cache = nullptr)
        : BackendFixture(cache), content(demoContent()), workout(demoWorkout(content)) {
        onSound = [this](const std::string& s) { note(s); };
        // Every video is in the cache already.
        for (const Json& exercise : content.at("exercises")) {
            const std::string url = exercise.at("exercise_video_url");
            files.hold(url, "/cache/" + fileName(url));
        }
    }

    // The spoken name of the exercise called `name`.
    std::string nameSound(const std::string& name) const {
        for (const Json& exercise : content.at("exercises"))
            if (exercise.at("name") == name)
                return fileName(exercise.value("exercise_audio_name_url", std::string()));
        return "<none>";
    }

    void load() {
        chooseMiniWorkout(container, 12);
        http.reply(200, envelope(workout.dump()));
        overview =
            container.listen(buildrSessionLoadingControllerProvider, [](const AsyncValue<Workout>&) {});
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
        // A page may be popped at once, inside the tap that closes it.
        hooks.closeSession = [this] {
            note("close session");
            if (dropOnClose) run.reset();
        };
        hooks.closeSessionAndOverview = [this] {
            note("close session and overview");
            if (dropOnClose) run.reset();
        };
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

    Json content;
    Json workout;
    TimePoint opened{};
    Subscription overview;
    std::unique_ptr<WorkoutSessionRun> run;
    std::vector<Event> events;
    std::string seenState;
    const void* seenExercise = nullptr;
    bool dropOnClose = false;
};

TEST_F(DemoSession, PlaysEveryStateInOrderWithItsSounds) {
    ASSERT_NO_FATAL_FAILURE(load());
    open();
    walkUntil(80000);

    // Phase and coming-up screens wait 5 s; each move plays its 8 s from the moment its video is
    // found in the cache. The name sound comes when the video is ready, half-way just under 5 s
    // left (4 reported), the countdown signal just under 4 s left (3 reported).
    const auto move = [this](long shown, const std::string& name, int togo) {
        const long ready = shown + 10;
        std::vector<Event> events{{shown, "exercise " + name + " togo " + std::to_string(togo)},
                                  {ready, "player 0:08"}};
        // A move without a spoken name (the last one) has nothing to say first.
        if (!nameSound(name).empty()) events.push_back({ready + 50, "sound " + nameSound(name)});
        events.push_back({ready + 3001, "sound audio-half-way.mp3"});
        events.push_back({ready + 4001, "sound audio-countdown.mp3"});
        return events;
    };
    // A screen's sound starts as it is made, before the page shows it. The circuit's two blocks
    // share the name "Round" and follow each other (the one of 0 repetitions between them plays
    // nothing), so there is one phase screen for all five moves.
    std::vector<Event> expected = {
        {0, "sound audio-welcome.mp3"}, {0, "phase 1/3 Round"}, {5000, "comingUp Squat Pulses 1/5"}};
    const auto append = [&expected](std::vector<Event> more) {
        expected.insert(expected.end(), more.begin(), more.end());
    };
    append(move(10000, "Squat Pulses", 4));
    append({{18010, "comingUp Standing Reach 2/5"}});
    append(move(23010, "Standing Reach", 3));
    append({{31020, "comingUp Squat Pulses 3/5"}});
    append(move(36020, "Squat Pulses", 2));
    append({{44030, "comingUp Standing Reach 4/5"}});
    append(move(49030, "Standing Reach", 1));
    append({{57040, "comingUp Back Extension 5/5"}});
    append(move(62040, "Back Extension", 0));
    append({{70050, "sound audio-complete.mp3"}, {70050, "complete 5"}});
    EXPECT_EQ(events, expected);

    const UsageData usage = container.read(usageDataManagerProvider);
    EXPECT_EQ(usage.workoutsCompleted, 1);
    ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::complete);
    EXPECT_EQ(run->complete()->title(), "QUICK DEMO CIRCUIT");
    EXPECT_EQ(run->complete()->cards(),
              (std::vector<WorkoutCompleteScreen::Card>{{"assets/clock_icon.svg", "Time", "5 min"},
                                                        {"assets/stat_icon.svg", "Exercises", "5"},
                                                        {"assets/icon_body.svg", "Body Area", "Full Body"},
                                                        {"assets/type_icon.svg", "Focus", "Cardio"}}));
    run->complete()->close();
    EXPECT_EQ(events.back().what, "close session and overview");
}

// From an arrow to the exercise screen: the cache's answer whether it holds a copy (10 ms on the
// fakes), with a turn to spare.
constexpr long kVideoFound = 20;

// What the controls of each screen do, and what the screens say, walked with the arrows.
TEST_F(DemoSession, TheArrowsAndTheirTexts) {
    ASSERT_NO_FATAL_FAILURE(load());
    open();
    ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::phase);
    EXPECT_EQ(run->phase()->startingInLabel(), "STARTING IN");
    EXPECT_EQ(run->phase()->phaseLabel(), "PHASE 1 / 3");
    EXPECT_EQ(run->phase()->blockTitle(), "Round");
    EXPECT_EQ(run->phase()->timeText(), "0:05");

    run->phase()->forward();
    ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::comingUp);
    EXPECT_EQ(run->comingUp()->readyLabel(), "GET READY");
    EXPECT_EQ(run->comingUp()->nextExerciseLabel(), "NEXT EXERCISE");
    EXPECT_EQ(run->comingUp()->exerciseName(), "Squat Pulses");
    // Back from move 1's coming-up: block 1's phase again, welcome sound and all.
    events.clear();
    run->comingUp()->back();
    ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::phase);
    EXPECT_EQ(events.front().what, "sound audio-welcome.mp3");

    run->phase()->forward();
    run->comingUp()->forward();
    EXPECT_EQ(run->screen(), WorkoutSessionRun::Screen::exerciseLoading);
    walkUntil(nowMs() + kVideoFound);
    ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::exercise);
    WorkoutExerciseScreen* first = run->exercise();
    EXPECT_EQ(first->headerTitle(), "ROUND");
    EXPECT_EQ(first->moveLabel(), "Move 1 of 5");
    EXPECT_EQ(first->modality(), "Cardio");
    EXPECT_EQ(first->cues(), (std::vector<std::string>{"Stay low and pulse", "Knees over your toes"}));
    EXPECT_FALSE(first->previousOffered());
    EXPECT_FALSE(first->player().hasPreviousExercise());
    EXPECT_TRUE(first->player().isPlaying());

    // The leave dialog pauses; staying resumes where it stopped.
    walkUntil(nowMs() + 2500);
    first->leaveRequested();
    EXPECT_FALSE(first->player().isPlaying());
    walkUntil(nowMs() + 3000);
    EXPECT_EQ(first->player().currentSeconds(), 5);
    first->stayAndFinish();
    EXPECT_TRUE(first->player().isPlaying());

    // Skip forward: a later coming-up screen is a rest.
    first->player().tapNext();
    ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::comingUp);
    EXPECT_EQ(run->comingUp()->readyLabel(), "TAKE A REST");
    run->comingUp()->forward();
    walkUntil(nowMs() + kVideoFound);
    ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::exercise);
    EXPECT_EQ(run->exercise()->moveLabel(), "Move 2 of 5");
    EXPECT_TRUE(run->exercise()->previousOffered());
    // Back from a later coming-up screen: the move before, at once.
    run->exercise()->player().tapNext();
    run->comingUp()->back();
    walkUntil(nowMs() + kVideoFound);
    ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::exercise);
    EXPECT_EQ(run->exercise()->state().workoutExercise.exerciseData.name, "Standing Reach");

    // To the last move, which says so, then leave: nothing is counted as completed.
    for (int move = 2; move < 5; ++move) {
        run->exercise()->player().tapNext();
        run->comingUp()->forward();
        walkUntil(nowMs() + kVideoFound);
    }
    ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::exercise);
    EXPECT_EQ(run->exercise()->moveLabel(), "Last move");
    run->exercise()->leaveRequested();
    run->leave();
    EXPECT_EQ(events.back().what, "close session");
    EXPECT_EQ(container.read(usageDataManagerProvider).workoutsCompleted, 0);
    EXPECT_EQ(run->exercise(), nullptr);
}

// The back arrow stops the countdown, the video and the sound, with the cues shown or not; "Stay
// and Finish" plays all three again.
TEST_F(DemoSession, TheBackArrowStopsPlaybackAndStayingResumesIt) {
    ASSERT_NO_FATAL_FAILURE(load());
    open();
    run->phase()->forward();
    for (const bool cuesShown : {false, true}) {
        SCOPED_TRACE(cuesShown ? "cues shown" : "cues hidden");
        run->comingUp()->forward();
        walkUntil(nowMs() + 200);
        ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::exercise);
        WorkoutExerciseScreen* screen = run->exercise();
        const auto* video =
            dynamic_cast<const FakeVideoController*>(screen->player().videoController().get());
        ASSERT_NE(video, nullptr);
        ASSERT_TRUE(video->state().playing);
        if (cuesShown) screen->player().tapCues();
        screen->leaveRequested();
        EXPECT_FALSE(screen->player().isPlaying());
        EXPECT_FALSE(video->state().playing);
        EXPECT_FALSE(screen->player().audioPlayer().playing());
        const std::int64_t stoppedAt = screen->player().currentSeconds();
        walkUntil(nowMs() + 3000);
        EXPECT_EQ(screen->player().currentSeconds(), stoppedAt);
        screen->stayAndFinish();
        EXPECT_TRUE(screen->player().isPlaying());
        EXPECT_TRUE(video->state().playing);
        EXPECT_TRUE(screen->player().audioPlayer().playing());
        screen->player().tapNext();
    }
}

TEST_F(DemoSession, BackInPhaseOneClosesTheSession) {
    ASSERT_NO_FATAL_FAILURE(load());
    dropOnClose = true;
    open();
    run->phase()->back();
    EXPECT_EQ(events.back().what, "close session");
    EXPECT_EQ(run, nullptr);
    // The page gone, nothing of the session is left running: no sound, no countdown.
    walkUntil(nowMs() + 20000);
    EXPECT_EQ(events.back().what, "close session");
    EXPECT_FALSE(container.exists(workoutSessionControllerProvider));
    EXPECT_EQ(container.read(usageDataManagerProvider).workoutsCompleted, 0);
}

// Only phase 1's back arrow closes the session: a later phase's goes back to the last move of the
// block before it.
TEST_F(DemoSession, BackInALaterPhaseShowsTheLastMoveOfTheBlockBefore) {
    workout = Json::parse(workoutJson());  // X: A, B twice; Y: C
    ASSERT_NO_FATAL_FAILURE(load());
    open();
    run->phase()->forward();
    for (int move = 1; move <= 4; ++move) {
        ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::comingUp) << "move " << move;
        run->comingUp()->forward();
        walkUntil(nowMs() + kVideoFound);
        ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::exercise) << "move " << move;
        run->exercise()->player().tapNext();
    }
    ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::phase);
    EXPECT_EQ(run->phase()->phaseLabel(), "PHASE 2 / 2");

    run->phase()->back();
    walkUntil(nowMs() + kVideoFound);
    EXPECT_NE(events.back().what, "close session");
    ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::exercise);
    EXPECT_EQ(run->exercise()->state().workoutExercise.exerciseData.name, "B");
    EXPECT_EQ(run->exercise()->moveLabel(), "Move 4 of 5");
    EXPECT_EQ(run->exercise()->headerTitle(), "X");
}

// A move's spoken sounds follow the workout's settings: the name only with "Exercise Name", the
// tips only with "Form Tips", the name first.
TEST_F(DemoSession, AMovesPlaylistFollowsTheNameAndTipsSettings) {
    ASSERT_NO_FATAL_FAILURE(load());
    struct Case {
        bool audioName;
        bool formTips;
        std::vector<std::string> playlist;
    };
    for (const Case& c : {Case{true, true, {"squat-name.mp3", "squat-cue.mp3"}}, Case{false, true, {"squat-cue.mp3"}},
                          Case{true, false, {"squat-name.mp3"}}, Case{false, false, {}}}) {
        SCOPED_TRACE(std::string("name ") + (c.audioName ? "on" : "off") + ", tips " + (c.formTips ? "on" : "off"));
        auto& settings = container.read(audioSettingsControllerProvider.notifier());
        if (!c.audioName) settings.setAudioName();
        if (!c.formTips) settings.setFormTips();
        open();
        run->phase()->forward();
        run->comingUp()->forward();
        walkUntil(nowMs() + 200);
        ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::exercise);
        std::vector<std::string> played;
        for (const AudioSource& item : run->exercise()->player().playlist().items())
            played.push_back(fileName(item.location));
        EXPECT_EQ(played, c.playlist);
        run.reset();
        scheduler.runPending();
        if (!c.audioName) settings.setAudioName();
        if (!c.formTips) settings.setFormTips();
    }
}

// The host going to the background stops the sound of the screen that plays one.
TEST_F(DemoSession, TheBackgroundStopsTheSoundOfThePhaseAndTheCompleteScreens) {
    ASSERT_NO_FATAL_FAILURE(load());
    open();
    struct Case {
        WorkoutSessionRun::Screen screen;
        long at;  // ms after the page opened, from the walk through every state
        std::string sound;
    };
    for (const Case& c : {Case{WorkoutSessionRun::Screen::phase, 0, "audio-welcome.mp3"},
                          Case{WorkoutSessionRun::Screen::complete, 70050, "audio-complete.mp3"}}) {
        SCOPED_TRACE(c.sound);
        walkUntil(c.at);
        ASSERT_EQ(run->screen(), c.screen);
        EXPECT_EQ(audio.playing(), RecordingAudioPlayer::Playing{c.sound});
        run->applicationPaused();
        EXPECT_TRUE(audio.playing().empty());
    }
}

TEST_F(DemoSession, ClosingFromTheCompleteScreenOrTheLeaveDialogMayDropThePageAtOnce) {
    ASSERT_NO_FATAL_FAILURE(load());
    dropOnClose = true;
    open();
    walkUntil(70050);
    ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::complete);
    run->complete()->close();
    EXPECT_EQ(run, nullptr);
    EXPECT_EQ(events.back().what, "close session and overview");

    // "Get Started" again, in a later turn: a second session on the same loaded workout starts
    // from block 1; leaving it mid-move counts nothing more.
    scheduler.runPending();
    EXPECT_FALSE(container.exists(workoutSessionControllerProvider));
    open();
    ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::phase);
    EXPECT_EQ(run->phase()->phaseLabel(), "PHASE 1 / 3");
    run->phase()->forward();
    run->comingUp()->forward();
    walkUntil(nowMs() + kVideoFound);
    ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::exercise);
    run->exercise()->leaveRequested();
    run->leave();
    EXPECT_EQ(run, nullptr);
    walkUntil(nowMs() + 20000);
    EXPECT_EQ(container.read(usageDataManagerProvider).workoutsCompleted, 1);
}

TEST_F(DemoSession, AVideoLookupThatFailsShowsTheErrorScreen) {
    ASSERT_NO_FATAL_FAILURE(load());
    files.failLookups(true);
    open();
    run->phase()->forward();
    run->comingUp()->forward();
    walkUntil(nowMs() + kVideoFound);
    EXPECT_EQ(run->screen(), WorkoutSessionRun::Screen::exerciseError);
    EXPECT_EQ(run->exercise(), nullptr);
}

TEST_F(DemoSession, AWorkoutWithoutMovesShowsThatItHasNone) {
    Json empty = workout;
    for (Json& block : empty["workout_template_body"]["workout_blocks"]) block["number_of_repetitions"] = 0;
    workout = empty;
    ASSERT_NO_FATAL_FAILURE(load());
    open();
    EXPECT_EQ(run->screen(), WorkoutSessionRun::Screen::noExercises);
    EXPECT_EQ(run->controller(), nullptr);
    EXPECT_FALSE(run->state().has_value());
}

// A cache whose downloads take `download` and are shared per URL, as the module's cache shares
// them; lookups take 10 ms and find only what was stored.
class SlowDownloads final : public FileCache {
public:
    SlowDownloads(ManualScheduler& scheduler, Milliseconds download) : _scheduler(scheduler), _download(download) {}

    Task<std::optional<CachedFile>> lookup(std::string url) override {
        Callback<bool> elapsed([this](auto resolve, auto) { _scheduler.postDelayed(10ms, [resolve] { resolve(true); }); });
        co_await elapsed;
        const auto found = _stored.find(url);
        if (found == _stored.end()) co_return std::nullopt;
        co_return found->second;
    }

    Task<CachedFile> fetch(std::string url) override {
        if (const auto found = _stored.find(url); found != _stored.end()) co_return found->second;
        auto& waiting = _waiting[url];
        if (waiting.empty()) {
            ++downloads[url];
            _scheduler.postDelayed(_download, [this, url] {
                _stored[url] = CachedFile{url, "/cache/" + fileName(url)};
                auto done = std::move(_waiting[url]);
                _waiting.erase(url);
                for (auto& resolve : done) resolve(_stored[url]);
            });
        }
        Callback<CachedFile> stored([&waiting](auto resolve, auto) { waiting.push_back(resolve); });
        co_return co_await stored;
    }

    std::map<std::string, int> downloads;

private:
    ManualScheduler& _scheduler;
    Milliseconds _download;
    std::map<std::string, CachedFile> _stored;
    std::map<std::string, std::vector<std::function<void(CachedFile)>>> _waiting;
};

// The demo session on an empty cache whose downloads take 3 s.
class DemoSessionOnSlowDownloads : public DemoSession {
protected:
    // Only the address is taken here: `slow` is built right after.
    DemoSessionOnSlowDownloads() : DemoSession(&slow) {}
    SlowDownloads slow{scheduler, 3000ms};
};

TEST_F(DemoSessionOnSlowDownloads, AMovesVideoIsDownloadedOnceAheadAndItsScreenPlaysTheLocalCopy) {
    ASSERT_NO_FATAL_FAILURE(load());
    open();
    const std::string first = workout["workout_template_body"]["workout_blocks"][0]["exercises"][0]["exercise_data"]
                                     ["exercise_video_url"];
    // Straight through the phase and coming-up screens: the download begun at the phase screen is
    // still under way when the exercise screen opens, which does not wait for it. Once the cache has
    // answered that it holds no copy, the move plays from the network and its countdown runs.
    walkUntil(500);
    run->phase()->forward();
    walkUntil(1000);
    run->comingUp()->forward();
    walkUntil(1000 + kVideoFound);
    ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::exercise);
    EXPECT_TRUE(run->exercise()->player().isPlaying());
    auto* video = dynamic_cast<const FakeVideoController*>(run->exercise()->player().videoController().get());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->source, (VideoSource{VideoSource::Kind::network, first}));
    walkUntil(3100);
    EXPECT_EQ(slow.downloads[first], 1);

    // The next move's video downloads during its coming-up screen and plays from the local copy.
    run->exercise()->player().tapNext();
    ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::comingUp);
    const std::string second = run->comingUp()->videoUrl();
    walkUntil(nowMs() + 5100);
    ASSERT_EQ(run->screen(), WorkoutSessionRun::Screen::exercise);
    video = dynamic_cast<const FakeVideoController*>(run->exercise()->player().videoController().get());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->source, (VideoSource{VideoSource::Kind::file, "/cache/" + fileName(second)}));
    EXPECT_EQ(slow.downloads[second], 1);

    // Leaving while a download runs: it ends with nobody to show it to.
    run->exercise()->player().tapNext();
    run->leave();
    run.reset();
    walkUntil(nowMs() + 4000);
}

}  // namespace
}  // namespace kinlo
