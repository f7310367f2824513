#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "kinlo_components/features/workout/presentation/workout_exercise/session_video_prefetch.h"
#include "kinlo_components/features/workout/presentation/workout_exercise/workout_session_screens.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// The session page's logic: it holds the session controller for as long as the page lives and
// keeps one screen for the controller's current state, replacing it (and releasing its countdown,
// sound and video) at every change. The exercise screen first asks the cache whether it holds a copy
// of its video: it plays the copy, or else the URL at once while the copy downloads.
// While a phase or coming-up screen shows, the coming move's video is downloaded into the file cache,
// so that a move reached after its wait usually plays the local copy. When the overview's prefetch
// runs, the run tells it which video is on screen instead of fetching on its own.
class WorkoutSessionRun {
public:
    enum class Screen {
        // The workout yields no move: the page shows that the session has no exercises.
        noExercises,
        phase,
        comingUp,
        // Waiting for the cache's answer whether it holds a copy of the video.
        exerciseLoading,
        // The cached-file lookup failed: the page shows the error screen.
        exerciseError,
        exercise,
        complete,
    };

    struct Hooks {
        // Closes the session page (back in phase 1, "Leave Anyway").
        std::function<void()> closeSession;
        // Closes the session page and the overview (the complete screen's close).
        std::function<void()> closeSessionAndOverview;
        // Opens the workout's audio settings dialog; done when it closes.
        std::function<Task<void>()> showAudioSettings;
        // After every change of the screen or of what it shows.
        std::function<void()> onChange;
    };

    WorkoutSessionRun(Container& container, Hooks hooks);
    WorkoutSessionRun(const WorkoutSessionRun&) = delete;
    WorkoutSessionRun& operator=(const WorkoutSessionRun&) = delete;
    ~WorkoutSessionRun();

    Screen screen() const { return _screen; }
    // The current screen's logic; null unless it is the one shown.
    WorkoutPhaseScreen* phase() const { return _phase.get(); }
    WorkoutComingUpScreen* comingUp() const { return _comingUp.get(); }
    WorkoutExerciseScreen* exercise() const { return _exercise.get(); }
    WorkoutCompleteScreen* complete() const { return _complete.get(); }
    // The controller, while the session runs.
    WorkoutSessionController* controller() const { return _controller; }
    const std::optional<WorkoutSessionState>& state() const { return _state; }

    // The host application was paused: the sound of the current screen stops.
    void applicationPaused();
    // "Leave Anyway" on the exercise screen's dialog.
    void leave();

private:
    void show(const WorkoutSessionState& state);
    void showExercise(const WorkoutSessionState::ShowExercise& state);
    // The exercise screen from what the cached-file unit finds (a miss plays from the network).
    void lookUpVideo(const WorkoutSessionState::ShowExercise& state);
    void showPlayer(const WorkoutSessionState::ShowExercise& state, std::optional<std::string> cachedPath);
    void prefetch(const std::string& url);
    // The video the screen shown now plays, or the one it leads to (none: "").
    void onScreen(const std::string& url);
    // The overview's prefetch of the session's videos, when it runs.
    std::shared_ptr<SessionVideoPrefetch> sessionPrefetch() const;
    // Releases the current screen now and frees it in a later turn: it may be the caller.
    void dropScreen();
    void changed() const;

    Container& _container;
    Hooks _hooks;
    Screen _screen = Screen::noExercises;
    std::optional<WorkoutSessionState> _state;
    WorkoutSessionController* _controller = nullptr;
    Subscription _session;
    Subscription _videoLookup;
    std::unique_ptr<WorkoutPhaseScreen> _phase;
    std::unique_ptr<WorkoutComingUpScreen> _comingUp;
    std::unique_ptr<WorkoutExerciseScreen> _exercise;
    std::unique_ptr<WorkoutCompleteScreen> _complete;
    // Videos this run is downloading ahead of their exercise screens.
    std::set<std::string> _downloading;
    // The prefetch last told what is on screen; told again when the run ends.
    std::weak_ptr<SessionVideoPrefetch> _toldPrefetch;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kinlo
