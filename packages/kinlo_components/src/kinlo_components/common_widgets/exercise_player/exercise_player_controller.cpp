#include "kinlo_components/common_widgets/exercise_player/exercise_player_controller.h"

#include <exception>
#include <utility>

#include "kinlo_components/utils/extensions.h"

namespace kinlo {

// Held by shared_ptr and handed over in start, so the stop check does not depend on the controller
// still existing.
struct ExercisePlayerController::OwnerGone final : StopCondition {
    bool gone = false;
    bool stopRequested() const override { return gone; }
};

namespace {
VideoSource videoSourceOf(const PlayerExercise& exercise) {
    if (exercise.cachedVideoPath) return {VideoSource::Kind::file, *exercise.cachedVideoPath};
    return {VideoSource::Kind::network, exercise.videoUrl};
}
}  // namespace

ExercisePlayerController::ExercisePlayerController(ExercisePlayerPlatform platform, PlayerExercise exercise,
                                                   ExercisePlayerVariant variant, ExercisePlayerActions actions)
    : _scheduler(platform.scheduler),
      _session(platform.session),
      _exercise(std::move(exercise)),
      _variant(variant),
      _actions(std::move(actions)),
      _gone(std::make_shared<OwnerGone>()) {
    if (_exercise.durationSeconds < 0) _exercise.durationSeconds = 0;
    _videoController = platform.videos.create(videoSourceOf(_exercise), VideoPlayerOptions{.mixWithOthers = true,
                                                                                          .allowBackgroundPlayback = false});
    _videoController->setLooping(true);
    _audioController = std::make_unique<AudioPlaylistPlayer>(platform.audio.create());
    _timerController = std::make_unique<CountdownTimer>(
        _scheduler, _exercise.durationSeconds, [this](std::int64_t seconds) { onSeconds(seconds); },
        [this] { onEnd(); }, CountdownOptions{.rounding = CountdownRounding::down, .reportOnReset = true});
    if (_variant.startsAtOnce) _playTimerVideo(false);
    start(_startVideo());
}

ExercisePlayerController::~ExercisePlayerController() { dispose(); }

std::int64_t ExercisePlayerController::currentSeconds() const { return _timerController->remainingSeconds(); }

std::string ExercisePlayerController::timeText() const { return toMinutesFormat(currentSeconds()); }

// Speaks of the countdown alone: after tapCues has stopped it this is false, though the video may
// still be playing.
bool ExercisePlayerController::isPlaying() const { return !_disposed && _timerController->running(); }

bool ExercisePlayerController::ended() const { return _timerController->finished(); }

ExercisePlayerController::ListenerId ExercisePlayerController::addListener(std::function<void()> onChange) {
    // After dispose nothing is stored and the id is 0. Other ids come from a rising counter, so
    // removing an old id cannot hit a newer listener.
    if (_disposed) return 0;
    _listeners.emplace(++_lastListener, std::move(onChange));
    return _lastListener;
}

void ExercisePlayerController::removeListener(ListenerId id) { _listeners.erase(id); }

void ExercisePlayerController::start(Task<void> task) {
    // The outcome is ignored, so a task has to handle the errors that matter to it.
    startDetached(std::move(task), [](const Outcome<void>&) {}, _gone);
}

ExerciseSoundSettings ExercisePlayerController::settings() const {
    return _actions.soundSettings ? _actions.soundSettings() : ExerciseSoundSettings{};
}

// Walks over a copy, so listeners may add or remove others while being called: one removed
// meanwhile is skipped, one added waits for the next round. The weak pointer is tested before
// _disposed, which cannot be read once the object is destroyed.
void ExercisePlayerController::notify() {
    const std::weak_ptr<bool> alive = _alive;
    auto listeners = _listeners;
    for (auto& [id, fn] : listeners) {
        if (alive.expired() || _disposed) return;
        if (_listeners.count(id)) fn();
    }
}

Task<void> ExercisePlayerController::_startVideo() {
    std::string error;
    try {
        auto initialized = _videoController->initialize();
        co_await std::move(initialized);
    } catch (const TaskCancelled&) {
        // Cancellation ends the task here instead of being recorded as a failed video.
        throw;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "the video cannot be played";
    }
    if (_disposed) co_return;
    if (error.empty()) {
        _videoPhase = VideoPhase::ready;
    } else {
        _videoPhase = VideoPhase::failed;
        _videoError = error;
    }
    // Without its video the exercise still runs: the countdown and the sounds go on.
    start(_initAudio());
    // These variants start the countdown only now, so the time spent loading is not taken from the
    // exercise. A failed video starts it too.
    if (!_variant.startsAtOnce) {
        _playTimerVideo(false);
        co_return;
    }
    // The countdown has run since the screen was built, and what the user did meanwhile holds: after
    // a pause (or with the sound settings open) nothing plays until asked; after the cue button
    // stopped the countdown, the video and the sound play and the countdown waits for that button.
    if (_held) {
        notify();
    } else if (!_timerController->running()) {
        _videoController->play();
        _audioController->play();
        notify();
    } else {
        _playTimerVideo(false);
    }
}

Task<void> ExercisePlayerController::_initAudio() {
    if (_session != nullptr) {
        try {
            auto configured = _session->configureForSpeech();
            co_await std::move(configured);
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            // Sound goes on in the platform's default category.
        }
    }
    bool attached = true;
    try {
        auto set = _audioController->setAudioSource(_playlist);
        co_await std::move(set);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        attached = false;
    }
    // When the playlist could not be attached, some variants leave it unfilled; the others fill it
    // all the same.
    if (!attached && _variant.initialPlaylistNeedsAttachedSource) co_return;
    auto filled = _setInitialPlaylist();
    co_await std::move(filled);
}

Task<void> ExercisePlayerController::_setInitialPlaylist() {
    _playlist->clear();
    // Read once, so a change made while the first sound is being added cannot mix two settings.
    // With both on, the name comes before the tip.
    const ExerciseSoundSettings now = settings();
    // The URLs go in as they are: an empty one is skipped by the playlist.
    if (now.audioName) {
        auto added = _playlist->add(AudioSource::url(_exercise.nameAudioUrl));
        co_await std::move(added);
    }
    if (now.formTips) {
        auto added = _playlist->add(AudioSource::url(_exercise.tipAudioUrl));
        co_await std::move(added);
    }
}

void ExercisePlayerController::_playTimerVideo(bool restart) {
    if (_disposed) return;
    // A countdown already at 0 that is asked to run again ends again at once.
    const bool atEnd = _timerController->finished();
    // Set by _stopTimerVideo and cleared here, but untouched by tapCues; that is how _startVideo
    // tells a pause from a countdown stopped by the cue button.
    _held = false;
    _timerController->start();
    _videoController->play();
    // Not awaited: the video and the countdown do not wait for the sounds to be added.
    if (restart) start(_setInitialPlaylist());
    _audioController->play();
    // runEndAction notifies on its own and may destroy this object, so nothing may follow it.
    if (atEnd) {
        runEndAction();
        return;
    }
    notify();
}

void ExercisePlayerController::_stopTimerVideo() {
    if (_disposed) return;
    _held = true;
    _timerController->stop();
    _videoController->pause();
    _audioController->stop();
    notify();
}

void ExercisePlayerController::_restartExercise() {
    if (_disposed) return;
    _audioController->stop();
    // The reset must precede _playTimerVideo, which reads finished(): a restart from 0 would
    // otherwise run the end action again.
    _timerController->reset();
    _videoController->seekTo(std::chrono::milliseconds(0));
    _audioController->seek(0);
    _playTimerVideo(_variant.restartRebuildsPlaylist);
}

Task<void> ExercisePlayerController::_addHalwaySound() {
    if (!settings().timingCues) co_return;
    auto added = _playlist->add(sourceAudioHalfWay);
    co_await std::move(added);
    // The cue was appended last, so its index is the size less one: with two entries before it the
    // size is 3 and the seek goes to 2.
    _audioController->seek(_playlist->size() - 1);
}

Task<void> ExercisePlayerController::_addCountDowndSound() {
    if (!settings().timingCues) co_return;
    auto added = _playlist->add(sourceAudioCountdown);
    co_await std::move(added);
    _audioController->seek(_playlist->size() - 1);
}

Task<void> ExercisePlayerController::_remainingSecondsChanged(std::int64_t seconds) {
    // Play is asked for even with the timing cues off.
    if (seconds == _exercise.durationSeconds / 2) {
        auto added = _addHalwaySound();
        co_await std::move(added);
        _audioController->play();
    }
    if (seconds == 3) {
        auto added = _addCountDowndSound();
        co_await std::move(added);
        _audioController->play();
    }
}

void ExercisePlayerController::onSeconds(std::int64_t seconds) {
    if (_disposed) return;
    // The sounds first: a listener that pauses on this second also silences its signal.
    start(_remainingSecondsChanged(seconds));
    notify();
}

void ExercisePlayerController::onEnd() {
    if (_disposed) return;
    runEndAction();
}

void ExercisePlayerController::runEndAction() {
    const std::weak_ptr<bool> alive = _alive;
    // Listeners are told before the end action, because afterwards there may be no object left to
    // notify from.
    notify();
    if (alive.expired() || _disposed) return;
    // May replace the screen and destroy this player.
    if (_actions.end) _actions.end();
}

void ExercisePlayerController::tapPrevious() { _restartExercise(); }

void ExercisePlayerController::doubleTapPrevious() {
    if (_disposed || !_actions.previousExercise) return;
    const std::weak_ptr<bool> alive = _alive;
    if (_variant.stopsBeforePrevious) _stopTimerVideo();
    if (alive.expired() || _disposed) return;
    // Copied to a local, since the call may destroy this object and _actions with it while the
    // function is still running.
    auto previous = _actions.previousExercise;
    previous();
}

void ExercisePlayerController::tapPlayPause() {
    if (_disposed) return;
    if (_timerController->running()) {
        _stopTimerVideo();
    } else {
        _playTimerVideo(false);
    }
}

void ExercisePlayerController::tapNext() {
    if (_disposed) return;
    const std::weak_ptr<bool> alive = _alive;
    // Skipping ends like a countdown that ran out, but playback is stopped first. That notifies
    // listeners, hence the check before going on.
    _stopTimerVideo();
    if (alive.expired() || _disposed) return;
    runEndAction();
}

void ExercisePlayerController::tapCues() {
    if (_disposed) return;
    // Only the countdown: the video and the sounds are left as they are. A countdown already at 0
    // that is started again ends again at once, as with play.
    const bool endsAgain = !_timerController->running() && _timerController->finished();
    if (_timerController->running()) {
        _timerController->stop();
    } else {
        _timerController->start();
    }
    _showCues = !_showCues;
    if (endsAgain) {
        runEndAction();
        return;
    }
    notify();
}

void ExercisePlayerController::stopPlayback() { _stopTimerVideo(); }

void ExercisePlayerController::resumePlayback() { _playTimerVideo(false); }

void ExercisePlayerController::tapSound() {
    if (_disposed || _settingsOpen || !_actions.showAudioSettings) return;
    start(_openAudioSettings());
}

Task<void> ExercisePlayerController::_openAudioSettings() {
    const std::weak_ptr<bool> alive = _alive;
    // Set before the first wait, so further taps on the sound button are ignored while the dialog
    // is open.
    _settingsOpen = true;
    // With _showCues on, the exercise is not paused for the dialog, and so it is not started again
    // afterwards either.
    if (!_showCues) _stopTimerVideo();
    if (alive.expired() || _disposed) co_return;
    try {
        auto shown = _actions.showAudioSettings();
        co_await std::move(shown);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // A dialog that could not be shown counts as closed.
    }
    if (_disposed) co_return;
    _settingsOpen = false;
    // The settings may have changed: the playlist is rebuilt from them.
    if (!_showCues) _playTimerVideo(true);
}

void ExercisePlayerController::applicationPaused() {
    if (_disposed) return;
    // Only the sound stops; the countdown, the video and _held stay as they are.
    _audioController->stop();
}

// A second call does nothing, so the destructor may follow an explicit dispose. The flags are set
// before the players are torn down, so callbacks arriving meanwhile return early. _alive is left
// alone here, which is why other methods test _disposed as well.
void ExercisePlayerController::dispose() {
    if (_disposed) return;
    _disposed = true;
    _gone->gone = true;
    _listeners.clear();
    // A silent countdown in its place keeps the last seconds readable for a view still drawing.
    _timerController = std::make_unique<CountdownTimer>(_scheduler, currentSeconds(), nullptr, nullptr);
    _videoController->dispose();
    _audioController->dispose();
}

}  // namespace kinlo
