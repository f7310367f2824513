#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kinlo_runtime/audio_playlist.h"
#include "kinlo_runtime/countdown_timer.h"
#include "kinlo_runtime/platform/audio_player.h"
#include "kinlo_runtime/platform/video_controller.h"
#include "kinlo_runtime/scheduler.h"
#include "kinlo_runtime/task.h"

namespace kinlo {

// The three sound flags of the screen's audio settings, read each time they are used.
struct ExerciseSoundSettings {
    bool audioName = true;
    bool timingCues = true;
    bool formTips = true;
    bool operator==(const ExerciseSoundSettings&) const = default;
};

// What one player plays, taken from a prescribed exercise or a workout exercise.
struct PlayerExercise {
    // D: the countdown's length in seconds.
    std::int64_t durationSeconds = 0;
    std::string videoUrl;
    // The local copy of the video, when the enclosing screen found one.
    std::optional<std::string> cachedVideoPath;
    std::string nameAudioUrl;
    std::string tipAudioUrl;
    std::vector<std::string> cues;
};

// Where the prescription screen's player and the workout screen's player differ.
struct ExercisePlayerVariant {
    // The countdown runs from the moment the screen is built, not from the video's first frame.
    bool startsAtOnce = false;
    // The first playlist is filled only when the playlist could be attached to the audio player.
    bool initialPlaylistNeedsAttachedSource = false;
    // Restart rebuilds the playlist from the settings (else it replays it, signals included).
    bool restartRebuildsPlaylist = false;
    // Going to the previous exercise pauses this one first.
    bool stopsBeforePrevious = false;

    static ExercisePlayerVariant prescription() { return {}; }
    static ExercisePlayerVariant workout() { return {true, true, true, true}; }
};

// What the enclosing screen decides.
struct ExercisePlayerActions {
    std::function<ExerciseSoundSettings()> soundSettings;
    // At the end of the countdown and on skip forward.
    std::function<void()> end;
    // Empty when there is no previous exercise (the gesture is then disabled).
    std::function<void()> previousExercise;
    // Opens the audio settings dialog; done when it is confirmed or closed.
    std::function<Task<void>()> showAudioSettings;
};

// The platform parts a player makes its media objects with. `session` may be null (no audio
// session on this platform).
struct ExercisePlayerPlatform {
    Scheduler& scheduler;
    VideoControllerFactory& videos;
    AudioPlayerFactory& audio;
    AudioSession* session = nullptr;
};

// Plays one timed exercise: a looping video, a countdown of its duration with its half-way and
// final-countdown signals, and a playlist of its spoken name and form tip. It owns its video
// controller, audio player and countdown and releases them on dispose. Every call and callback
// happens on the UI thread; listeners run after each change a view shows.
//
// The countdown reports the remaining milliseconds divided by 1000 and rounded down, and every
// whole second crossed is reported in order even when the thread was late, so neither signal is
// ever skipped.
//
// A video that cannot be initialised leaves the player in VideoPhase::failed: the view shows
// the error, and the countdown and the sounds go on as if it had started.
class ExercisePlayerController {
public:
    enum class VideoPhase { initializing, ready, failed };
    using ListenerId = std::uint64_t;

    static constexpr const char* kHalfWaySound = "assets/audio/audio-half-way.mp3";
    static constexpr const char* kCountdownSound = "assets/audio/audio-countdown.mp3";

    ExercisePlayerController(ExercisePlayerPlatform platform, PlayerExercise exercise, ExercisePlayerVariant variant,
                             ExercisePlayerActions actions);
    ExercisePlayerController(const ExercisePlayerController&) = delete;
    ExercisePlayerController& operator=(const ExercisePlayerController&) = delete;
    ~ExercisePlayerController();

    // What the view shows.
    std::int64_t currentSeconds() const;
    // The seconds as minutes and seconds ("1:05").
    std::string timeText() const;
    bool isPlaying() const;
    bool showCues() const { return _showCues; }
    bool ended() const;
    bool hasPreviousExercise() const { return static_cast<bool>(_actions.previousExercise); }
    VideoPhase videoPhase() const { return _videoPhase; }
    const std::string& videoError() const { return _videoError; }
    std::shared_ptr<VideoController> videoController() const { return _videoController; }
    const PlayerExercise& exercise() const { return _exercise; }
    const ExercisePlayerVariant& variant() const { return _variant; }

    // Runs after every change of what the view shows; may dispose or destroy the player.
    ListenerId addListener(std::function<void()> onChange);
    void removeListener(ListenerId id);

    // The controls.
    void tapPrevious();
    void doubleTapPrevious();
    void tapPlayPause();
    void tapNext();
    void tapCues();
    void tapSound();
    // The screen's own stop and resume (a leave dialog): the countdown, the video and the sound,
    // whether the cues show or not.
    void stopPlayback();
    void resumePlayback();
    // The host application went to the background: only the sound stops.
    void applicationPaused();
    void dispose();
    bool disposed() const { return _disposed; }

    // The sound side, for tests and diagnostics.
    const AudioPlaylist& playlist() const { return *_playlist; }
    const AudioPlaylistPlayer& audioPlayer() const { return *_audioController; }

private:
    struct OwnerGone;

    Task<void> _initAudio();
    Task<void> _setInitialPlaylist();
    void _playTimerVideo(bool restart = false);
    void _stopTimerVideo();
    void _restartExercise();
    Task<void> _addHalwaySound();
    Task<void> _addCountDowndSound();
    Task<void> _remainingSecondsChanged(std::int64_t seconds);
    Task<void> _openAudioSettings();
    Task<void> _startVideo();

    void onSeconds(std::int64_t seconds);
    void onEnd();
    void runEndAction();
    void start(Task<void> task);
    ExerciseSoundSettings settings() const;
    void notify();

    Scheduler& _scheduler;
    AudioSession* _session;
    PlayerExercise _exercise;
    ExercisePlayerVariant _variant;
    ExercisePlayerActions _actions;

    std::shared_ptr<VideoController> _videoController;
    std::unique_ptr<CountdownTimer> _timerController;
    std::unique_ptr<AudioPlaylistPlayer> _audioController;
    std::shared_ptr<AudioPlaylist> _playlist = std::make_shared<AudioPlaylist>();
    const AudioSource sourceAudioHalfWay = AudioSource::asset(kHalfWaySound);
    const AudioSource sourceAudioCountdown = AudioSource::asset(kCountdownSound);
    bool _showCues = false;
    bool _settingsOpen = false;
    // Paused by the user (play/pause, skip, the sound settings, the leave dialog) until the next play.
    bool _held = false;
    VideoPhase _videoPhase = VideoPhase::initializing;
    std::string _videoError;
    bool _disposed = false;

    std::map<ListenerId, std::function<void()>> _listeners;
    ListenerId _lastListener = 0;
    // Tells the player's own tasks, when they resume, that the player is gone.
    std::shared_ptr<OwnerGone> _gone;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kinlo
