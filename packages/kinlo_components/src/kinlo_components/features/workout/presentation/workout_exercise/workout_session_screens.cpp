#include "kinlo_components/features/workout/presentation/workout_exercise/workout_session_screens.h"

#include <string>
#include <utility>

#include "kinlo_components/features/workout/presentation/audio_settings_controller.h"
#include "kinlo_components/utils/extensions.h"

namespace kinlo {
namespace {

// Plays a bundled sound once; whatever goes wrong with it is ignored.
std::unique_ptr<AudioPlayer> playOnce(const WorkoutScreenMedia& media, const char* asset) {
    if (media.session) {
        auto configured = media.session->configureForSpeech();
        startDetached(std::move(configured), [](const Outcome<void>&) {});
    }
    if (!media.audio) return nullptr;
    std::unique_ptr<AudioPlayer> player = media.audio->create();
    player->setOnEvent([](AudioPlayer::Event, const std::string&) {});
    player->load(AudioSource::asset(asset));
    player->play();
    return player;
}

void release(std::unique_ptr<AudioPlayer>& player) {
    if (!player) return;
    player->dispose();
    player.reset();
}

}  // namespace

WorkoutCountdownScreen::WorkoutCountdownScreen(WorkoutScreenMedia media, WorkoutSessionController& session,
                                               std::int64_t seconds)
    : _media(media), _session(session) {
    _countdown = std::make_unique<CountdownTimer>(
        _media.scheduler, seconds,
        [this](std::int64_t) {
            if (_onChange) _onChange();
        },
        [this] { forward(); });
}

WorkoutCountdownScreen::~WorkoutCountdownScreen() {
    WorkoutCountdownScreen::dispose();
}

void WorkoutCountdownScreen::startCountdown() {
    _countdown->start();
}

std::int64_t WorkoutCountdownScreen::remainingSeconds() const {
    return _countdown ? _countdown->remainingSeconds() : 0;
}

std::string WorkoutCountdownScreen::timeText() const {
    return toMinutesFormat(remainingSeconds());
}

bool WorkoutCountdownScreen::running() const {
    return _countdown && _countdown->running();
}

void WorkoutCountdownScreen::dispose() {
    if (_disposed) return;
    _disposed = true;
    _countdown.reset();
    _onChange = nullptr;
}

WorkoutPhaseScreen::WorkoutPhaseScreen(WorkoutScreenMedia media, WorkoutSessionController& session,
                                       WorkoutSessionState::ShowPhase state,
                                       std::function<void()> closeSession)
    : WorkoutCountdownScreen(media, session, state.seconds),
      _state(std::move(state)),
      _closeSession(std::move(closeSession)) {
    _sound = playOnce(_media, kWelcomeSound);
    startCountdown();
}

WorkoutPhaseScreen::~WorkoutPhaseScreen() {
    WorkoutPhaseScreen::dispose();
}

std::string WorkoutPhaseScreen::startingInLabel() {
    return toUpperCase("starting in");
}

std::string WorkoutPhaseScreen::phaseLabel() const {
    return toUpperCase("Phase " + std::to_string(_state.currentBlock) + " / " +
                       std::to_string(_state.totalBlocks));
}

std::string WorkoutPhaseScreen::blockTitle() const {
    return toTitleCase(_state.block.blockName);
}

void WorkoutPhaseScreen::forward() {
    if (disposed()) return;
    _session.showComingUp();
}

void WorkoutPhaseScreen::back() {
    if (disposed()) return;
    if (_state.currentBlock == 1) {
        // A copy: closing the page may destroy this screen, and the hook with it.
        const std::function<void()> close = _closeSession;
        if (close) close();
        return;
    }
    _session.setPreviousExercise();
}

void WorkoutPhaseScreen::applicationPaused() {
    if (_sound) _sound->pause();
}

void WorkoutPhaseScreen::dispose() {
    release(_sound);
    WorkoutCountdownScreen::dispose();
}

WorkoutComingUpScreen::WorkoutComingUpScreen(WorkoutScreenMedia media, WorkoutSessionController& session,
                                             WorkoutSessionState::ComingUp state)
    : WorkoutCountdownScreen(media, session, state.seconds), _state(std::move(state)) {
    startCountdown();
}

WorkoutComingUpScreen::~WorkoutComingUpScreen() = default;

std::string WorkoutComingUpScreen::readyLabel() const {
    return toUpperCase(_state.currentNumberExercise == 1 ? "get ready" : "take a rest");
}

std::string WorkoutComingUpScreen::nextExerciseLabel() {
    return "NEXT EXERCISE";
}

void WorkoutComingUpScreen::forward() {
    if (disposed()) return;
    _session.showExercise();
}

void WorkoutComingUpScreen::back() {
    if (disposed()) return;
    if (_state.currentNumberExercise == 1)
        _session.showPhase();
    else
        _session.setPreviousExercise();
}

WorkoutExerciseScreen::WorkoutExerciseScreen(ExercisePlayerPlatform platform, Container& container,
                                             WorkoutSessionController& session,
                                             WorkoutSessionState::ShowExercise state,
                                             std::optional<std::string> cachedVideoPath,
                                             std::function<Task<void>()> showAudioSettings)
    : _state(std::move(state)) {
    const ExerciseData& data = _state.workoutExercise.exerciseData;
    PlayerExercise exercise{_state.workoutExercise.duration,
                            data.exerciseVideoUrl,
                            std::move(cachedVideoPath),
                            data.exerciseAudioNameUrl,
                            data.exerciseAudioCueUrl,
                            data.getExerciseCues()};
    ExercisePlayerActions actions;
    // Read at the moment of use: a change in the settings dialog applies to the next sound.
    actions.soundSettings = [&container] {
        const AudioSettings settings = container.read(audioSettingsControllerProvider);
        return ExerciseSoundSettings{settings.audioName, settings.timingCues, settings.formTips};
    };
    const std::int64_t movesToGo = _state.movesToGo;
    actions.end = [&session, movesToGo] {
        if (movesToGo != 0)
            session.setNextExercise();
        else
            session.showSuccess();
    };
    if (previousOffered()) actions.previousExercise = [&session] { session.setPreviousExercise(); };
    actions.showAudioSettings = std::move(showAudioSettings);
    _player = std::make_unique<ExercisePlayerController>(
        platform, std::move(exercise), ExercisePlayerVariant::workout(), std::move(actions));
}

WorkoutExerciseScreen::~WorkoutExerciseScreen() {
    dispose();
}

std::string WorkoutExerciseScreen::headerTitle() const {
    return toUpperCase(_state.currentBlocName);
}

std::string WorkoutExerciseScreen::moveLabel() const {
    if (_state.movesToGo == 0) return "Last move";
    return "Move " + std::to_string(_state.currentNumberExercise) + " of " +
           std::to_string(_state.totalExercises);
}

void WorkoutExerciseScreen::leaveRequested() {
    if (_player) _player->stopPlayback();
}

void WorkoutExerciseScreen::stayAndFinish() {
    if (_player) _player->resumePlayback();
}

void WorkoutExerciseScreen::dispose() {
    if (_player && !_player->disposed()) _player->dispose();
}

WorkoutCompleteScreen::WorkoutCompleteScreen(WorkoutScreenMedia media,
                                             WorkoutSessionState::SessionComplete state,
                                             std::function<void()> closeSession)
    : _state(std::move(state)), _closeSession(std::move(closeSession)) {
    _sound = playOnce(media, kCompleteSound);
}

WorkoutCompleteScreen::~WorkoutCompleteScreen() {
    dispose();
}

std::string WorkoutCompleteScreen::title() const {
    return toUpperCase(_state.workout.workoutTemplateBody.workoutName);
}

std::string WorkoutCompleteScreen::headline() {
    return "Complete";
}

std::vector<WorkoutCompleteScreen::Card> WorkoutCompleteScreen::cards() const {
    const WorkoutTemplateBody& body = _state.workout.workoutTemplateBody;
    return {
        {"assets/clock_icon.svg", "Time", std::to_string(body.workoutDuration) + " min"},
        {"assets/stat_icon.svg", "Exercises", std::to_string(_state.totalExercises)},
        {"assets/icon_body.svg", "Body Area", body.workoutAreaOfBody},
        {"assets/type_icon.svg", "Focus", body.workoutModality},
    };
}

void WorkoutCompleteScreen::close() {
    // A copy: closing the pages may destroy this screen, and the hook with it.
    const std::function<void()> closeSession = _closeSession;
    if (closeSession) closeSession();
}

void WorkoutCompleteScreen::applicationPaused() {
    if (_sound) _sound->pause();
}

void WorkoutCompleteScreen::dispose() {
    release(_sound);
}

}  // namespace kinlo
