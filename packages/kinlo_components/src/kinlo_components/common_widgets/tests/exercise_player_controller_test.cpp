/*
 * Runs ExercisePlayerController on a virtual clock with fake video, audio and session objects, and
 * checks what it does to the millisecond. PlayerHarness builds one player, moves the clock, and
 * after each step compares the player and its fakes with what it last saw, turning differences
 * into timed events. The tests build the harness, drive it to a moment, use a control, then
 * compare the event log, the seconds a listener saw and the count of end actions. Settings that
 * shape construction, such as withPrevious or a failing video, have to be set before build(),
 * while the sound flags and the two hooks are read when used.
 */
#include "kinlo_components/common_widgets/exercise_player/exercise_player_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_testing/fake_audio_player.h"
#include "kinlo_testing/fake_video_controller.h"

namespace kinlo {
namespace {

// These three locations tell the player's media apart: shortName() maps the two sounds to words,
// and the video one is compared directly.
const std::string kVideo = "http://backend.test/media/neck-stretch.mp4";
const std::string kName = "http://backend.test/media/neck-stretch-name.mp3";
const std::string kTip = "http://backend.test/media/neck-stretch-tip.mp3";

// Turns a location into the word used in the expected logs. An unknown location comes back in
// angle brackets, so an unexpected sound shows up in a failed comparison instead of passing for a
// known one. The asset paths are spelled out here, not taken from the controller's constants, so a
// changed path shows up too.
std::string shortName(const std::string& location) {
    if (location == kName) return "name";
    if (location == kTip) return "tip";
    if (location == "assets/audio/audio-half-way.mp3") return "half-way";
    if (location == "assets/audio/audio-countdown.mp3") return "countdown";
    return "<" + location + ">";
}

// Something the player did, at a time in ms since it was built.
struct Event {
    // Virtual time, so expected values can be exact: 14'001 and 14'000 are different results.
    long ms;
    std::string what;
    bool operator==(const Event&) const = default;
};
// Found by gtest through the namespace of Event, so a failed comparison prints entries such as
// "14001 append half-way".
void PrintTo(const Event& e, std::ostream* os) { *os << e.ms << " " << e.what; }

// One player on virtual time with fake media, watched every millisecond: what was appended to the
// playlist, which sound the platform player holds, whether sound is asked for, and the end action.
class PlayerHarness {
public:
    // The latency is the virtual time a video takes to initialise. With 0 it is ready within
    // build(), so a prescription player starts at 0 ms.
    explicit PlayerHarness(Milliseconds videoLatency = Milliseconds(0)) : videos(scheduler, videoLatency) {}

    // Makes the player, hooks the harness into its callbacks and lets everything due at the
    // current time run, so that the first events are stamped with the build time.
    void build(int durationSeconds, ExercisePlayerVariant variant, std::optional<std::string> cachedVideo = {}) {
        ExercisePlayerActions actions;
        // Read through the harness on each call, so a test can change a flag in mid-run, as a user
        // in the dialog would.
        actions.soundSettings = [this] { return sound; };
        actions.end = [this] {
            // Counted before the hook runs, because the hook may destroy the player and with it
            // this very closure; nothing is touched after the hook.
            ++ends;
            if (onEnd) onEnd();
        };
        // Left empty otherwise, which is how the player learns that there is no previous exercise.
        if (withPrevious) actions.previousExercise = [this] { ++previousCalls; };
        actions.showAudioSettings = [this] { return openDialog(); };
        // A workout player already starts its countdown inside this constructor. The listener is
        // added afterwards, so `seconds` does not show the notification made during construction.
        player = std::make_unique<ExercisePlayerController>(
            ExercisePlayerPlatform{scheduler, videos, audio, &session},
            PlayerExercise{durationSeconds, kVideo, std::move(cachedVideo), kName, kTip, {"Keep your back straight"}},
            variant, std::move(actions));
        sink = audio.created.back();
        video = videos.created.back();
        player->addListener([this] {
            // Listeners also run for a pause or a cue tap, so a repeated value is dropped and the
            // list holds only changes. The value is stored before the hook runs, so a hook that
            // pauses on a second still leaves that second recorded.
            if (seconds.empty() || seconds.back() != player->currentSeconds()) seconds.push_back(player->currentSeconds());
            if (onChange) onChange();
        });
        scheduler.runPending();
        look();
    }

    // Measured from the clock's zero point, which is the time since the player was built only
    // because the tests call build() before they move the clock.
    long nowMs() const {
        return static_cast<long>(std::chrono::duration_cast<Milliseconds>(scheduler.now() - TimePoint{}).count());
    }

    // Advances one millisecond at a time up to `ms`, noting what changed.
    void runUntil(long ms) {
        // Steps of one millisecond give each change its exact time, since look() can only stamp
        // what it finds with the current one. A target already reached does nothing.
        while (nowMs() < ms) {
            scheduler.advance(Milliseconds(1));
            look();
        }
    }
    // The UI thread was busy until `ms`, then runs what is due.
    void stallUntil(long ms) {
        // Whatever fell due in between runs in one go after the jump, so it is logged at `ms` and
        // not at the time it was due.
        scheduler.jump(Milliseconds(ms - nowMs()));
        scheduler.runPending();
        look();
    }

    // Logs the differences since the last look in a fixed order: appended items, loaded sound,
    // sound on or off, end. Within one millisecond the log therefore shows this order, not the
    // order of the calls, and of two sounds loaded in turn only the last is seen.
    void look() {
        // An end action may have destroyed the player, and `sink` is read only while the player
        // exists.
        if (!player) return;
        const auto& items = player->playlist().items();
        // A shorter playlist means it was cleared and refilled, so its items are logged again from
        // the first.
        if (items.size() < seenItems) seenItems = 0;
        for (std::size_t i = seenItems; i < items.size(); ++i) log("append " + shortName(items[i].location));
        seenItems = items.size();
        if (sink->loaded != seenLoaded) {
            seenLoaded = sink->loaded;
            // An unloaded sound is remembered but not logged; loading the same one later then
            // counts as a new load.
            if (seenLoaded) log("load " + shortName(seenLoaded->location));
        }
        // This is whether the player asks for sound, not whether something is audible: with the
        // name and the tip off it is on from 0 ms with an empty playlist.
        if (player->audioPlayer().playing() != seenSound) {
            seenSound = !seenSound;
            log(seenSound ? "sound on" : "sound off");
        }
        if (ends != seenEnds) {
            seenEnds = ends;
            log("end");
        }
    }

    // The whole playlist as it stands now, in the same short names as the log, signals included.
    std::vector<std::string> playlist() const {
        std::vector<std::string> out;
        for (const AudioSource& item : player->playlist().items()) out.push_back(shortName(item.location));
        return out;
    }

    // Ends the wait in openDialog(), on which the player's settings task depends. The tests check
    // the player right after this call without moving the clock, so they count on the player going
    // on within it.
    void closeDialog() {
        ASSERT_TRUE(static_cast<bool>(_closeDialog)) << "no dialog is open";
        // Moved out and cleared before the call, so a dialog opened while the player goes on would
        // not have its own callback wiped.
        auto close = std::move(_closeDialog);
        _closeDialog = nullptr;
        close(true);
        look();
    }

    // Declared before the fakes because they are constructed with it, and so destroyed after them.
    ManualScheduler scheduler;
    FakeVideoControllerFactory videos;
    FakeAudioPlayerFactory audio{scheduler};
    FakeAudioSession session;
    ExerciseSoundSettings sound;
    bool withPrevious = false;
    int previousCalls = 0;
    int ends = 0;
    int dialogsShown = 0;
    std::function<void()> onEnd;
    std::function<void()> onChange;
    // Declared after the scheduler and the fakes, so it is destroyed before them: its destructor
    // still makes a countdown on the scheduler and disposes the media.
    std::unique_ptr<ExercisePlayerController> player;
    // A plain pointer to the newest audio player made by the factory, not owned here.
    FakeAudioPlayer* sink = nullptr;
    // Shared, so a test can still read the calls made on the video once the player is gone.
    std::shared_ptr<FakeVideoController> video;
    // Every value of the seconds a listener saw, in order.
    std::vector<int> seconds;
    std::vector<Event> events;

private:
    // Counts the dialog and then waits for as long as nobody calls closeDialog(), which lets a
    // test act while the dialog is open.
    Task<void> openDialog() {
        ++dialogsShown;
        Callback<bool> closed([this](auto resolve, auto) { _closeDialog = resolve; });
        co_await closed;
    }
    void log(std::string what) { events.push_back({nowMs(), std::move(what)}); }

    std::function<void(bool)> _closeDialog;
    std::size_t seenItems = 0;
    std::optional<AudioSource> seenLoaded;
    bool seenSound = false;
    int seenEnds = 0;
};

// The bound is inclusive. Tests that want to leave out what happened at the moment of an action
// pass that time plus one.
std::vector<Event> since(const std::vector<Event>& events, long ms) {
    std::vector<Event> out;
    std::copy_if(events.begin(), events.end(), std::back_inserter(out), [ms](const Event& e) { return e.ms >= ms; });
    return out;
}

// Relies on the struct's defaults, where all three flags are true.
const ExerciseSoundSettings allOn{};
const ExerciseSoundSettings cuesOff{.audioName = true, .timingCues = false, .formTips = true};
const ExerciseSoundSettings nameOff{.audioName = false, .timingCues = true, .formTips = true};
const ExerciseSoundSettings nameAndTipsOff{.audioName = false, .timingCues = true, .formTips = false};

struct TimelineCase {
    const char* name;
    int duration;
    ExercisePlayerVariant variant;
    ExerciseSoundSettings sound;
    long videoLatencyMs;
    // When the host application goes to the background (-1: never).
    long backgroundAtMs;
    std::vector<Event> events;
};

// Each case is one whole run, compared with its complete log, so an extra event fails as surely as
// a missing one.
class PlayerTimeline : public ::testing::TestWithParam<TimelineCase> {};

// S, the remaining ms / 1000 rounded down, is first 15 of 30 with just under 16 s left and first 3
// with just under 4 s left; the end comes when no time is left.
TEST_P(PlayerTimeline, SignalsPlayRequestsAndTheEnd) {
    const TimelineCase& c = GetParam();
    PlayerHarness h(Milliseconds(c.videoLatencyMs));
    h.sound = c.sound;
    h.build(c.duration, c.variant);
    if (c.backgroundAtMs >= 0) {
        h.runUntil(c.backgroundAtMs);
        h.player->applicationPaused();
        // Looks at once, so that the sound going off is stamped with this millisecond and not with
        // the next.
        h.look();
    }
    // Two seconds past the latest possible end, which is the video's latency plus the duration. A
    // workout player ends earlier, as its countdown does not wait for the video. The margin would
    // expose a second end action or a late signal.
    h.runUntil(c.videoLatencyMs + c.duration * 1000L + 2000);
    EXPECT_EQ(h.events, c.events);
    EXPECT_EQ(h.ends, 1);
    EXPECT_TRUE(h.player->ended());
    // The video keeps looping after the end.
    EXPECT_TRUE(h.video->state().looping);
    // The end action here only counts, and reaching 0 does not itself stop the media.
    EXPECT_TRUE(h.video->state().playing);
}

// Both variants and the settings above have to stay ahead of the tables, which copy them while the
// globals are set up in order of appearance.
const auto prescription = ExercisePlayerVariant::prescription();
const auto workout = ExercisePlayerVariant::workout();

// A signal for second n comes (n + 1) * 1000 - 1 ms before the end. With 7 s the half-way second
// is 7 / 2 = 3, the same as the countdown signal's, so both come at 7000 - 3999 = 3001 ms;
// half-way is appended first, and only the countdown sound is still loaded when looked at. With 3
// s half-way is 1, at 1001 ms, and there is no countdown signal because the run starts on 3 and
// does not cross into it.
const TimelineCase timelineCases[] = {
    {"D30", 30, prescription, allOn, 0, -1,
     {{0, "append name"}, {0, "append tip"}, {0, "load name"}, {0, "sound on"},
      {14'001, "append half-way"}, {14'001, "load half-way"},
      {26'001, "append countdown"}, {26'001, "load countdown"}, {30'000, "end"}}},
    {"D31_half_way_at_15", 31, prescription, allOn, 0, -1,
     {{0, "append name"}, {0, "append tip"}, {0, "load name"}, {0, "sound on"},
      {15'001, "append half-way"}, {15'001, "load half-way"},
      {27'001, "append countdown"}, {27'001, "load countdown"}, {31'000, "end"}}},
    {"D7_both_signals_at_3_half_way_first", 7, prescription, allOn, 0, -1,
     {{0, "append name"}, {0, "append tip"}, {0, "load name"}, {0, "sound on"},
      {3001, "append half-way"}, {3001, "append countdown"}, {3001, "load countdown"}, {7000, "end"}}},
    {"D6_both_signals_at_3_half_way_first", 6, prescription, allOn, 0, -1,
     {{0, "append name"}, {0, "append tip"}, {0, "load name"}, {0, "sound on"},
      {2001, "append half-way"}, {2001, "append countdown"}, {2001, "load countdown"}, {6000, "end"}}},
    {"D3_no_countdown_signal", 3, prescription, allOn, 0, -1,
     {{0, "append name"}, {0, "append tip"}, {0, "load name"}, {0, "sound on"},
      {1001, "append half-way"}, {1001, "load half-way"}, {3000, "end"}}},
    {"D0_ends_as_soon_as_it_starts", 0, prescription, allOn, 0, -1,
     {{0, "append name"}, {0, "append tip"}, {0, "load name"}, {0, "sound on"}, {0, "end"}}},
    {"D30_timing_cues_off", 30, prescription, cuesOff, 0, -1,
     {{0, "append name"}, {0, "append tip"}, {0, "load name"}, {0, "sound on"}, {30'000, "end"}}},
    {"D30_name_off_starts_with_the_tip", 30, prescription, nameOff, 0, -1,
     {{0, "append tip"}, {0, "load tip"}, {0, "sound on"},
      {14'001, "append half-way"}, {14'001, "load half-way"},
      {26'001, "append countdown"}, {26'001, "load countdown"}, {30'000, "end"}}},
    {"D30_name_and_tips_off_only_signals", 30, prescription, nameAndTipsOff, 0, -1,
     {{0, "sound on"}, {14'001, "append half-way"}, {14'001, "load half-way"},
      {26'001, "append countdown"}, {26'001, "load countdown"}, {30'000, "end"}}},
    // Sent to the background the sound stops; the next play request is the half-way second's,
    // made with the timing cues off too.
    {"D30_cues_off_background_sound_back_at_half_way", 30, prescription, cuesOff, 0, 5000,
     {{0, "append name"}, {0, "append tip"}, {0, "load name"}, {0, "sound on"},
      {5000, "sound off"}, {14'001, "sound on"}, {30'000, "end"}}},
    {"D30_background_sound_back_with_the_half_way_signal", 30, prescription, allOn, 0, 5000,
     {{0, "append name"}, {0, "append tip"}, {0, "load name"}, {0, "sound on"}, {5000, "sound off"},
      {14'001, "append half-way"}, {14'001, "load half-way"}, {14'001, "sound on"},
      {26'001, "append countdown"}, {26'001, "load countdown"}, {30'000, "end"}}},
    {"prescription_D30_starts_when_the_video_is_ready", 30, prescription, allOn, 2000, -1,
     {{2000, "append name"}, {2000, "append tip"}, {2000, "load name"}, {2000, "sound on"},
      {16'001, "append half-way"}, {16'001, "load half-way"},
      {28'001, "append countdown"}, {28'001, "load countdown"}, {32'000, "end"}}},
    {"workout_D30_starts_at_once_sounds_when_the_video_is_ready", 30, workout, allOn, 2000, -1,
     {{0, "sound on"}, {2000, "append name"}, {2000, "append tip"}, {2000, "load name"},
      {14'001, "append half-way"}, {14'001, "load half-way"},
      {26'001, "append countdown"}, {26'001, "load countdown"}, {30'000, "end"}}},
};

// The case names become part of the test names, so gtest needs them unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Player, PlayerTimeline, ::testing::ValuesIn(timelineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExercisePlayer, ShowsTheFullDurationUntilItStartsAndCountsInMinutesAndSeconds) {
    PlayerHarness h(Milliseconds(500));
    h.build(65, prescription);
    EXPECT_EQ(h.player->currentSeconds(), 65);
    EXPECT_EQ(h.player->timeText(), "1:05");
    EXPECT_FALSE(h.player->isPlaying());
    EXPECT_EQ(h.player->videoPhase(), ExercisePlayerController::VideoPhase::initializing);
    h.runUntil(500);
    EXPECT_EQ(h.player->videoPhase(), ExercisePlayerController::VideoPhase::ready);
    EXPECT_TRUE(h.player->isPlaying());
    // One millisecond after the start 64'999 ms are left, which rounds down to 64. At 6501 ms
    // there are 58'999 left, hence 0:58.
    h.runUntil(501);
    EXPECT_EQ(h.player->timeText(), "1:04");
    h.runUntil(6501);
    EXPECT_EQ(h.player->timeText(), "0:58");
}

struct RestartCase {
    const char* name;
    ExercisePlayerVariant variant;
    long restartAtMs;
    std::vector<std::string> playlistAfter;
};

class PlayerRestart : public ::testing::TestWithParam<RestartCase> {};

// Restarts in mid-run, before or after the half-way signal, in both variants. They differ in the
// playlist: a prescription player keeps it with any signal already added, a workout player refills
// it from the settings.
TEST_P(PlayerRestart, StartsTheCountdownAndVideoOverAndPlaysThePlaylistFromItsFirstItem) {
    const RestartCase& c = GetParam();
    PlayerHarness h;
    h.build(30, c.variant);
    h.runUntil(c.restartAtMs);
    h.player->tapPrevious();
    EXPECT_EQ(h.player->currentSeconds(), 30);
    // Lets the tasks begun by the restart run without moving time, so the countdown still shows
    // its full length.
    h.scheduler.runPending();
    h.look();
    EXPECT_EQ(h.seconds.back(), 30) << "the reset is reported with the full duration";
    EXPECT_EQ(h.playlist(), c.playlistAfter);
    // After the half-way signal the index stood on the signal, the last item; the restart has to
    // bring it back to the first.
    EXPECT_EQ(h.player->audioPlayer().currentIndex(), 0u);
    EXPECT_EQ(h.sink->loaded, AudioSource::url(kName));
    EXPECT_TRUE(h.sink->playing());
    EXPECT_EQ(h.video->state().position, Milliseconds(0));
    EXPECT_TRUE(h.video->state().playing);
    // The countdown runs in full again: the half-way signal comes just under 16 s after.
    h.runUntil(c.restartAtMs + 16'000);
    // Leaves out the reload logged at the restart itself.
    const auto after = since(h.events, c.restartAtMs + 1);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back(), (Event{c.restartAtMs + 14'001, "load half-way"}));
    // For the restarts at 20'000 ms the clock is now at 36'000, beyond the first run's end at
    // 30'000, so a countdown left over from before would have ended.
    EXPECT_EQ(h.ends, 0);
}

const RestartCase restartCases[] = {
    {"prescription_before_half_way_keeps_its_playlist", prescription, 5000, {"name", "tip"}},
    {"prescription_after_half_way_replays_the_signal_too", prescription, 20'000, {"name", "tip", "half-way"}},
    {"workout_before_half_way_rebuilds", workout, 5000, {"name", "tip"}},
    {"workout_after_half_way_rebuilds_without_the_signal", workout, 20'000, {"name", "tip"}},
};

INSTANTIATE_TEST_SUITE_P(Player, PlayerRestart, ::testing::ValuesIn(restartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The countdown keeps its milliseconds over a pause: stopped at 5500 with 24'500 left and resumed
// at 8000, it ends at 32'500.
TEST(ExercisePlayer, PlayPauseTwiceResumesTheCountdownWhereItStopped) {
    PlayerHarness h;
    h.build(30, prescription);
    h.runUntil(5500);
    h.player->tapPlayPause();
    EXPECT_FALSE(h.player->isPlaying());
    EXPECT_FALSE(h.video->state().playing);
    EXPECT_FALSE(h.player->audioPlayer().playing());
    h.runUntil(8000);
    EXPECT_EQ(h.player->currentSeconds(), 24);
    h.player->tapPlayPause();
    EXPECT_TRUE(h.player->isPlaying());
    EXPECT_TRUE(h.video->state().playing);
    h.runUntil(40'000);
    EXPECT_EQ(since(h.events, 30'000), (std::vector<Event>{{32'500, "end"}}));
}

// A countdown at 0 that is started again ends again at once, whichever control starts it.
struct FinishedCase {
    const char* name;
    // A pointer to the control under test, so that one test body serves both buttons.
    void (ExercisePlayerController::*control)();
};

class PlayerFinished : public ::testing::TestWithParam<FinishedCase> {};

TEST_P(PlayerFinished, AControlThatStartsTheCountdownRunsTheEndActionAgain) {
    PlayerHarness h;
    h.build(3, prescription);
    h.runUntil(5000);
    ASSERT_EQ(h.ends, 1);
    ASSERT_TRUE(h.player->ended());
    (h.player.get()->*GetParam().control)();
    // Checked before the clock moves, as the end action runs inside the control's own call.
    EXPECT_EQ(h.ends, 2);
    h.runUntil(10'000);
    // The restarted countdown must not report its end a second time once time goes on.
    EXPECT_EQ(h.ends, 2);
}

INSTANTIATE_TEST_SUITE_P(Player, PlayerFinished,
                         ::testing::Values(FinishedCase{"play", &ExercisePlayerController::tapPlayPause},
                                           FinishedCase{"cues", &ExercisePlayerController::tapCues}),
                         [](const auto& info) { return std::string(info.param.name); });

// The countdown stands at 25'000 ms from 5000 to 15'000, so everything after comes 10 s later than
// in an undisturbed run: half-way at 24'001 and the end at 40'000. No "sound off" in the log shows
// that the sound was left alone.
TEST(ExercisePlayer, CuesToggledWhilePlayingStopOnlyTheCountdown) {
    PlayerHarness h;
    h.build(30, prescription);
    h.runUntil(5000);
    h.player->tapCues();
    EXPECT_TRUE(h.player->showCues());
    EXPECT_FALSE(h.player->isPlaying());
    EXPECT_TRUE(h.video->state().playing);
    EXPECT_TRUE(h.player->audioPlayer().playing());
    h.runUntil(15'000);
    EXPECT_EQ(h.player->currentSeconds(), 25);
    h.player->tapCues();
    EXPECT_FALSE(h.player->showCues());
    EXPECT_TRUE(h.player->isPlaying());
    h.runUntil(40'000);
    EXPECT_EQ(since(h.events, 5000),
              (std::vector<Event>{{24'001, "append half-way"}, {24'001, "load half-way"},
                                  {36'001, "append countdown"}, {36'001, "load countdown"}, {40'000, "end"}}));
}

// The cue button starts the countdown but not the media. With 25'000 ms left at 6000, half-way
// comes at 15'001, and its play request is what turns the sound on again; the video stays paused.
TEST(ExercisePlayer, CuesToggledWhilePausedStartTheCountdownAloneAndTheHalfWaySignalPlays) {
    PlayerHarness h;
    h.build(30, prescription);
    h.runUntil(5000);
    h.player->tapPlayPause();
    // Stamps the sound going off with 5000 ms; the next step of the clock would log it at 5001.
    h.look();
    h.runUntil(6000);
    h.player->tapCues();
    EXPECT_TRUE(h.player->isPlaying());
    EXPECT_FALSE(h.video->state().playing);
    EXPECT_FALSE(h.player->audioPlayer().playing());
    h.runUntil(16'000);
    EXPECT_EQ(since(h.events, 5000), (std::vector<Event>{{5000, "sound off"},
                                                          {15'001, "append half-way"},
                                                          {15'001, "load half-way"},
                                                          {15'001, "sound on"}}));
}

// The workout player counts down from the moment it is built; what the user does before its video
// is ready holds when the video arrives: the video only catches up with the countdown's state.
struct EarlyControlCase {
    const char* name;
    // Done 1 s in, while the video still loads (it is ready at 2 s).
    std::function<void(PlayerHarness&)> act;
    // What is expected at 3 s, one second after the video became ready.
    bool countingAtVideo;
    bool videoPlayingAtVideo;
    // Done at 4 s; then the countdown runs again.
    std::function<void(PlayerHarness&)> resume;
};

// Without this gtest would print the case, with its function members, as raw bytes.
void PrintTo(const EarlyControlCase& c, std::ostream* os) { *os << c.name; }

class PlayerEarlyControls : public ::testing::TestWithParam<EarlyControlCase> {};

// Each act at 1 s stops the countdown with 29'000 ms left, so it still shows 29 at 3 s. Running
// again from 4 s, it has 23'000 left at 10 s.
TEST_P(PlayerEarlyControls, WhatIsDoneWhileTheWorkoutVideoLoadsHoldsWhenItArrives) {
    const EarlyControlCase& c = GetParam();
    PlayerHarness h(Milliseconds(2000));
    h.build(30, workout);
    EXPECT_TRUE(h.player->isPlaying());
    h.runUntil(1000);
    c.act(h);
    h.runUntil(3000);
    ASSERT_EQ(h.player->videoPhase(), ExercisePlayerController::VideoPhase::ready);
    EXPECT_EQ(h.player->isPlaying(), c.countingAtVideo);
    EXPECT_EQ(h.video->state().playing, c.videoPlayingAtVideo);
    EXPECT_EQ(h.player->currentSeconds(), 29);
    h.runUntil(4000);
    c.resume(h);
    EXPECT_TRUE(h.player->isPlaying());
    EXPECT_TRUE(h.video->state().playing);
    EXPECT_FALSE(h.player->showCues());
    h.runUntil(10'000);
    EXPECT_EQ(h.player->currentSeconds(), 23);
}

INSTANTIATE_TEST_SUITE_P(
    Player, PlayerEarlyControls,
    ::testing::Values(
        // The cue button stops only the countdown: the video plays when ready, the countdown
        // waits for the second tap.
        EarlyControlCase{"cues", [](PlayerHarness& h) { h.player->tapCues(); }, false, true,
                         [](PlayerHarness& h) { h.player->tapCues(); }},
        // A pause holds everything until play.
        EarlyControlCase{"pause", [](PlayerHarness& h) { h.player->tapPlayPause(); }, false, false,
                         [](PlayerHarness& h) { h.player->tapPlayPause(); }},
        // Nothing plays under the open sound settings; closing them plays.
        EarlyControlCase{"sound_settings",
                         [](PlayerHarness& h) {
                             h.player->tapSound();
                             h.sound.timingCues = false;
                         },
                         false, false, [](PlayerHarness& h) { h.closeDialog(); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct DialogCase {
    const char* name;
    bool cuesShown;
};

class PlayerSoundSettings : public ::testing::TestWithParam<DialogCase> {};

// With the cues hidden the player pauses for the dialog and afterwards plays on with a refilled
// playlist. With the cues shown the dialog neither pauses nor refills anything, so a changed flag
// leaves the playlist as it was.
TEST_P(PlayerSoundSettings, PauseBeforeTheDialogAndRestartWithTheNewSettingsAfterUnlessTheCuesShow) {
    const DialogCase& c = GetParam();
    PlayerHarness h;
    h.build(30, prescription);
    h.runUntil(5000);
    if (c.cuesShown) h.player->tapCues();
    // Already false when the cues show, because the cue tap stopped the countdown.
    const bool countingBefore = h.player->isPlaying();
    h.player->tapSound();
    EXPECT_EQ(h.dialogsShown, 1);
    EXPECT_EQ(h.video->state().playing, c.cuesShown);
    EXPECT_EQ(h.player->audioPlayer().playing(), c.cuesShown);
    // False in both cases: hidden cues mean the dialog paused the countdown, shown cues mean the
    // tap had stopped it before. That is why the seconds stay at 25 below.
    EXPECT_EQ(h.player->isPlaying(), countingBefore && c.cuesShown);
    h.runUntil(9000);
    EXPECT_EQ(h.player->currentSeconds(), 25);
    h.sound.audioName = false;
    h.closeDialog();
    if (c.cuesShown) {
        EXPECT_FALSE(h.player->isPlaying());
        EXPECT_EQ(h.playlist(), (std::vector<std::string>{"name", "tip"}));
        EXPECT_TRUE(h.player->showCues());
    } else {
        EXPECT_TRUE(h.player->isPlaying());
        EXPECT_TRUE(h.video->state().playing);
        EXPECT_EQ(h.playlist(), (std::vector<std::string>{"tip"}));
        EXPECT_EQ(h.sink->loaded, AudioSource::url(kTip));
        EXPECT_TRUE(h.sink->playing());
    }
}

INSTANTIATE_TEST_SUITE_P(Player, PlayerSoundSettings,
                         ::testing::Values(DialogCase{"cues_hidden", false}, DialogCase{"cues_shown", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The seconds a full run must report, each once and in order, down to and including 0.
std::vector<int> countdownFrom(int first) {
    std::vector<int> out;
    for (int s = first; s >= 0; --s) out.push_back(s);
    return out;
}

// At 13'000 ms the countdown shows 17 and at 17'500 it shows 12, so the stall skips over 15. The
// missed seconds are reported one by one on waking, the signal with them, and later events keep
// their times because the stall does not shift the end.
TEST(ExercisePlayer, AStallAcrossTheHalfWaySecondStillReportsEverySecondAndTheSignal) {
    PlayerHarness h;
    h.build(30, prescription);
    h.runUntil(13'000);
    h.stallUntil(17'500);
    EXPECT_EQ(since(h.events, 13'001), (std::vector<Event>{{17'500, "append half-way"}, {17'500, "load half-way"}}));
    h.runUntil(31'000);
    EXPECT_EQ(h.seconds, countdownFrom(30));
    EXPECT_EQ(since(h.events, 17'501),
              (std::vector<Event>{{26'001, "append countdown"}, {26'001, "load countdown"}, {30'000, "end"}}));
}

TEST(ExercisePlayer, APauseFromATickDuringAStallHoldsAndResumesFromThatSecond) {
    PlayerHarness h;
    h.build(30, prescription);
    bool paused = false;
    h.onChange = [&] {
        if (!paused && h.player->currentSeconds() == 14) {
            // Set before the pause, because pausing notifies the listeners again while the second
            // is still 14; otherwise this hook would call the same toggle again and resume.
            paused = true;
            h.player->tapPlayPause();
        }
    };
    h.runUntil(13'000);
    // Past the end: without the pause the catch-up would run down to the end.
    h.stallUntil(45'000);
    EXPECT_TRUE(paused);
    EXPECT_FALSE(h.player->isPlaying());
    EXPECT_EQ(h.player->currentSeconds(), 14);
    EXPECT_EQ(h.ends, 0);
    // Second 15 was reported before the pause at 14, so its signal is in the list although the
    // sound is now stopped.
    EXPECT_EQ(h.playlist(), (std::vector<std::string>{"name", "tip", "half-way"}));
    EXPECT_FALSE(h.player->audioPlayer().playing());
    h.runUntil(50'000);
    EXPECT_EQ(h.player->currentSeconds(), 14);
    h.player->tapPlayPause();
    // The pause kept the time left when 14 was crossed, 14'999 ms, and not the time at which the
    // thread woke. 999 ms after resuming 14'000 are left, still 14; one millisecond later it is
    // 13.
    h.runUntil(50'999);
    EXPECT_EQ(h.player->currentSeconds(), 14);
    h.runUntil(51'000);
    EXPECT_EQ(h.player->currentSeconds(), 13);
    h.runUntil(70'000);
    EXPECT_EQ(h.seconds, countdownFrom(30));
    EXPECT_EQ(h.ends, 1);
}

struct PreviousCase {
    const char* name;
    ExercisePlayerVariant variant;
    bool hasPrevious;
    bool playingAfter;
};

class PlayerPrevious : public ::testing::TestWithParam<PreviousCase> {};

// Only the workout variant pauses before it hands over. Without a previous exercise the gesture
// does nothing at all and playback goes on.
TEST_P(PlayerPrevious, DoubleTapGoesToThePreviousExerciseWhenThereIsOne) {
    const PreviousCase& c = GetParam();
    PlayerHarness h;
    h.withPrevious = c.hasPrevious;
    h.build(30, c.variant);
    h.runUntil(5000);
    EXPECT_EQ(h.player->hasPreviousExercise(), c.hasPrevious);
    h.player->doubleTapPrevious();
    EXPECT_EQ(h.previousCalls, c.hasPrevious ? 1 : 0);
    EXPECT_EQ(h.player->isPlaying(), c.playingAfter);
    EXPECT_EQ(h.player->currentSeconds(), 25) << "a double tap is not a restart";
}

INSTANTIATE_TEST_SUITE_P(Player, PlayerPrevious,
                         ::testing::Values(PreviousCase{"prescription", prescription, true, true},
                                           PreviousCase{"workout_pauses_first", workout, true, false},
                                           PreviousCase{"none", prescription, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExercisePlayer, SkipForwardPausesThenRunsTheEndActionWhichMayDestroyThePlayer) {
    PlayerHarness h;
    // Destroys the player from inside its own end action, as a screen that moves on to the next
    // exercise may do.
    h.onEnd = [&] { h.player.reset(); };
    h.build(30, prescription);
    h.runUntil(5000);
    const auto video = h.video;
    h.player->tapNext();
    EXPECT_EQ(h.ends, 1);
    EXPECT_EQ(h.player, nullptr);
    EXPECT_EQ(video->calls.back(), "dispose");
    // The pause comes before the end action and the disposal after it, so these have to be the
    // last two calls in this order.
    EXPECT_EQ(video->calls[video->calls.size() - 2], "pause");
    // Well past the original end at 30'000 ms: the destroyed player's countdown must not run the
    // end action again.
    h.scheduler.advance(Milliseconds(60'000));
    EXPECT_EQ(h.ends, 1);
}

// Here the player is destroyed while its own countdown is calling it, not during a tap, and
// nothing may run for it in the time that remains.
TEST(ExercisePlayer, TheCountdownsEndActionMayDestroyThePlayer) {
    PlayerHarness h;
    h.onEnd = [&] { h.player.reset(); };
    h.build(3, prescription);
    h.scheduler.advance(Milliseconds(10'000));
    EXPECT_EQ(h.ends, 1);
    EXPECT_EQ(h.player, nullptr);
}

TEST(ExercisePlayer, AVideoThatCannotBeInitialisedShowsItsErrorAndTheCountdownRunsOn) {
    PlayerHarness h(Milliseconds(300));
    // Set before build(), which creates the video and starts initialising it.
    h.videos.failInitialisationOf(kVideo);
    h.build(30, prescription);
    h.runUntil(300);
    EXPECT_EQ(h.player->videoPhase(), ExercisePlayerController::VideoPhase::failed);
    EXPECT_FALSE(h.player->videoError().empty());
    EXPECT_TRUE(h.player->isPlaying());
    EXPECT_EQ(h.playlist(), (std::vector<std::string>{"name", "tip"}));
    h.player->tapPlayPause();
    EXPECT_FALSE(h.player->isPlaying());
    h.player->tapPlayPause();
    // The countdown starts when the failure arrives at 300 ms and the pause takes no virtual time,
    // so the end falls at 30'300.
    h.runUntil(31'000);
    EXPECT_EQ(h.ends, 1);
}

TEST(ExercisePlayer, PlaysTheCachedCopyWhenThereIsOneLoopingAndMixingWithOtherAudio) {
    for (const std::optional<std::string>& cached : {std::optional<std::string>(), std::optional<std::string>("/cache/v1.mp4")}) {
        SCOPED_TRACE(cached ? "cached at " + *cached : std::string("not cached"));
        PlayerHarness h;
        h.build(30, prescription, cached);
        const VideoSource expected = cached ? VideoSource{VideoSource::Kind::file, *cached}
                                            : VideoSource{VideoSource::Kind::network, kVideo};
        EXPECT_EQ(h.video->source, expected);
        EXPECT_TRUE(h.video->options.mixWithOthers);
        EXPECT_FALSE(h.video->options.allowBackgroundPlayback);
        EXPECT_TRUE(h.video->state().looping);
    }
}

// Setting up the session is tried once in either case. A refusal is swallowed, so the name and the
// tip are still added.
TEST(ExercisePlayer, TheAudioSessionIsSetForSpeechAndARefusalStillFillsThePlaylist) {
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "the session refuses" : "the session accepts");
        PlayerHarness h;
        h.session.refuse = refuse;
        h.build(30, prescription);
        EXPECT_EQ(h.session.configured, 1);
        EXPECT_EQ(h.playlist(), (std::vector<std::string>{"name", "tip"}));
    }
}

TEST(ExercisePlayer, DisposedItReleasesItsMediaAndNothingRunsAfter) {
    PlayerHarness h;
    h.build(30, prescription);
    h.runUntil(5000);
    // Leaves the player's task waiting for the dialog, so that the disposal happens in the middle
    // of it.
    h.player->tapSound();
    h.player->dispose();
    EXPECT_TRUE(h.video->disposed());
    EXPECT_TRUE(h.sink->disposed());
    const auto seen = h.seconds.size();
    // The dialog's answer arrives after the disposal; the waiting task must neither start playback
    // nor notify anyone.
    h.closeDialog();
    h.runUntil(40'000);
    EXPECT_EQ(h.ends, 0);
    EXPECT_EQ(h.seconds.size(), seen);
    EXPECT_FALSE(h.player->isPlaying());
    // Controls called on a disposed player return without effect.
    h.player->tapPlayPause();
    h.player->tapPrevious();
    EXPECT_FALSE(h.player->isPlaying());
    // The destructor disposes again, which has to do nothing the second time.
    h.player.reset();
}

// The initialisation would be done at 500 ms, when its player no longer exists. The task waiting
// for it has to stop there and start no countdown, so no end action comes in the 40 s that follow.
TEST(ExercisePlayer, DestroyedWhileTheVideoInitialisesNothingRunsAfter) {
    PlayerHarness h(Milliseconds(500));
    h.build(30, prescription);
    const auto video = h.video;
    h.player.reset();
    h.scheduler.advance(Milliseconds(40'000));
    EXPECT_TRUE(video->disposed());
    EXPECT_EQ(h.ends, 0);
}

}  // namespace
}  // namespace kinlo
