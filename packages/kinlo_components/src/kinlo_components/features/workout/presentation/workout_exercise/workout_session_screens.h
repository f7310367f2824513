#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kinlo_components/common_widgets/exercise_player/exercise_player_controller.h"
#include "kinlo_components/features/workout/presentation/workout_exercise/workout_session_controller.h"
#include "kinlo_runtime/countdown_timer.h"
#include "kinlo_runtime/platform/audio_player.h"
#include "kinlo_runtime/scheduler.h"

namespace kinlo {

// What a session screen makes its countdown and sound with. Without an audio factory the screen
// is silent; `session` may be null (no audio session on this platform).
struct WorkoutScreenMedia {
    Scheduler& scheduler;
    AudioPlayerFactory* audio = nullptr;
    AudioSession* session = nullptr;
};

// The logic of the session page's screens. Each one is created when its state is shown and
// dropped when the next state replaces it; it owns its countdown and its sound, and releases them
// in dispose() (and its destructor). Calls into the session controller come last in every
// operation: the new state replaces, and may destroy, the screen that made the call. `onChange`
// runs after every change a view shows (the remaining seconds).

// The 5-second countdown shared by the phase and coming-up screens.
class WorkoutCountdownScreen {
public:
    WorkoutCountdownScreen(const WorkoutCountdownScreen&) = delete;
    WorkoutCountdownScreen& operator=(const WorkoutCountdownScreen&) = delete;
    virtual ~WorkoutCountdownScreen();

    std::int64_t remainingSeconds() const;
    // "0:05".
    std::string timeText() const;
    bool running() const;
    void setOnChange(std::function<void()> onChange) { _onChange = std::move(onChange); }

    // The forward arrow, and the end of the countdown.
    virtual void forward() = 0;
    // The back arrow.
    virtual void back() = 0;
    virtual void dispose();
    bool disposed() const { return _disposed; }

protected:
    WorkoutCountdownScreen(WorkoutScreenMedia media, WorkoutSessionController& session, std::int64_t seconds);
    void startCountdown();

    WorkoutScreenMedia _media;
    WorkoutSessionController& _session;

private:
    std::unique_ptr<CountdownTimer> _countdown;
    std::function<void()> _onChange;
    bool _disposed = false;
};

// "STARTING IN" a block: plays the welcome sound once, then the coming-up screen of its first move.
class WorkoutPhaseScreen final : public WorkoutCountdownScreen {
public:
    static constexpr const char* kWelcomeSound = "assets/audio/audio-welcome.mp3";

    // `closeSession` closes the session page (back in phase 1).
    WorkoutPhaseScreen(WorkoutScreenMedia media, WorkoutSessionController& session,
                       WorkoutSessionState::ShowPhase state, std::function<void()> closeSession);
    ~WorkoutPhaseScreen() override;

    const WorkoutSessionState::ShowPhase& state() const { return _state; }
    // "STARTING IN".
    static std::string startingInLabel();
    // "PHASE 1 / 2".
    std::string phaseLabel() const;
    // The block's name in title case.
    std::string blockTitle() const;

    // showComingUp.
    void forward() override;
    // Phase 1 closes the session; a later phase goes back to the last move of the block before.
    void back() override;
    // The host application was paused: the sound stops.
    void applicationPaused();
    void dispose() override;

private:
    WorkoutSessionState::ShowPhase _state;
    std::function<void()> _closeSession;
    std::unique_ptr<AudioPlayer> _sound;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// "GET READY" (move 1) or "TAKE A REST" before a move, with the move's video.
class WorkoutComingUpScreen final : public WorkoutCountdownScreen {
public:
    WorkoutComingUpScreen(WorkoutScreenMedia media, WorkoutSessionController& session,
                          WorkoutSessionState::ComingUp state);
    ~WorkoutComingUpScreen() override;

    const WorkoutSessionState::ComingUp& state() const { return _state; }
    // "GET READY" or "TAKE A REST".
    std::string readyLabel() const;
    // "NEXT EXERCISE".
    static std::string nextExerciseLabel();
    const std::string& exerciseName() const { return _state.workoutExercise.exerciseData.name; }
    const std::string& videoUrl() const { return _state.workoutExercise.exerciseData.exerciseVideoUrl; }

    // showExercise.
    void forward() override;
    // Move 1: the phase of block 1 again; later moves: the move before.
    void back() override;

private:
    WorkoutSessionState::ComingUp _state;
};

// One move played by the exercise player in its workout variant.
class WorkoutExerciseScreen {
public:
    static constexpr const char* kLeaveTitle = "Leave without finishing?";
    static constexpr const char* kLeaveText = "If you leave now, this session won't be saved.";
    static constexpr const char* kStayButton = "Stay and Finish";
    static constexpr const char* kLeaveButton = "Leave Anyway";

    // `cachedVideoPath` is the local copy of the move's video when the cache had one.
    // `showAudioSettings` opens the workout's audio settings dialog; done when it closes.
    WorkoutExerciseScreen(ExercisePlayerPlatform platform, Container& container,
                          WorkoutSessionController& session, WorkoutSessionState::ShowExercise state,
                          std::optional<std::string> cachedVideoPath,
                          std::function<Task<void>()> showAudioSettings);
    WorkoutExerciseScreen(const WorkoutExerciseScreen&) = delete;
    WorkoutExerciseScreen& operator=(const WorkoutExerciseScreen&) = delete;
    ~WorkoutExerciseScreen();

    const WorkoutSessionState::ShowExercise& state() const { return _state; }
    ExercisePlayerController& player() { return *_player; }
    const ExercisePlayerController& player() const { return *_player; }

    // The block's name upper-cased.
    std::string headerTitle() const;
    // "Move 2 of 5", or "Last move".
    std::string moveLabel() const;
    const std::string& modality() const { return _state.workout.workoutTemplateBody.workoutModality; }
    std::vector<std::string> cues() const { return _state.workoutExercise.exerciseData.getExerciseCues(); }
    // Not for move 1.
    bool previousOffered() const { return _state.currentNumberExercise != 1; }

    // The back arrow: playback stops while the leave dialog is open.
    void leaveRequested();
    // "Stay and Finish": playback resumes where it stopped.
    void stayAndFinish();
    void dispose();

private:
    WorkoutSessionState::ShowExercise _state;
    std::unique_ptr<ExercisePlayerController> _player;
};

// The end of a session: plays the complete sound once and shows what was done.
class WorkoutCompleteScreen {
public:
    static constexpr const char* kCompleteSound = "assets/audio/audio-complete.mp3";

    struct Card {
        std::string iconPath;
        std::string title;
        std::string subtitle;
        bool operator==(const Card&) const = default;
    };

    // `closeSession` goes back two pages (the session page and the overview).
    WorkoutCompleteScreen(WorkoutScreenMedia media, WorkoutSessionState::SessionComplete state,
                          std::function<void()> closeSession);
    WorkoutCompleteScreen(const WorkoutCompleteScreen&) = delete;
    WorkoutCompleteScreen& operator=(const WorkoutCompleteScreen&) = delete;
    ~WorkoutCompleteScreen();

    const WorkoutSessionState::SessionComplete& state() const { return _state; }
    // The workout's name upper-cased.
    std::string title() const;
    // "Complete".
    static std::string headline();
    // Time, Exercises (every move played), Body Area, Focus.
    std::vector<Card> cards() const;

    void close();
    void applicationPaused();
    void dispose();

private:
    WorkoutSessionState::SessionComplete _state;
    std::function<void()> _closeSession;
    std::unique_ptr<AudioPlayer> _sound;
};

}  // namespace kinlo
