#include "kinlo_components/features/workout/presentation/workout_exercise/workout_session_run.h"

#include <utility>

#include "kinlo_components/common_widgets/cached_video_player/cached_file_provider.h"
#include "kinlo_components/services/platform_services.h"
#include "kinlo_runtime/platform/file_cache.h"

namespace kinlo {

WorkoutSessionRun::WorkoutSessionRun(Container& container, Hooks hooks)
    : _container(container), _hooks(std::move(hooks)) {
    _session = _container.listen(workoutSessionControllerProvider,
                                 [this](const WorkoutSessionState& s) { show(s); });
    try {
        const WorkoutSessionState first = _container.read(workoutSessionControllerProvider);
        _controller = &_container.read(workoutSessionControllerProvider.notifier());
        show(first);
    } catch (const WorkoutSessionUnavailable&) {
        _screen = Screen::noExercises;
    }
}

WorkoutSessionRun::~WorkoutSessionRun() {
    if (const auto told = _toldPrefetch.lock()) told->hide();
    _session.reset();
    _videoLookup.reset();
    // Nothing is deferred any more: everything goes now.
    _phase.reset();
    _comingUp.reset();
    _exercise.reset();
    _complete.reset();
}

void WorkoutSessionRun::changed() const {
    if (_hooks.onChange) _hooks.onChange();
}

void WorkoutSessionRun::dropScreen() {
    _videoLookup.reset();
    struct Dropped {
        std::unique_ptr<WorkoutPhaseScreen> phase;
        std::unique_ptr<WorkoutComingUpScreen> comingUp;
        std::unique_ptr<WorkoutExerciseScreen> exercise;
        std::unique_ptr<WorkoutCompleteScreen> complete;
    };
    auto dropped = std::make_shared<Dropped>(
        Dropped{std::move(_phase), std::move(_comingUp), std::move(_exercise), std::move(_complete)});
    if (dropped->phase) dropped->phase->dispose();
    if (dropped->comingUp) dropped->comingUp->dispose();
    if (dropped->exercise) dropped->exercise->dispose();
    if (dropped->complete) dropped->complete->dispose();
    _container.scheduler().post([dropped] {});
}

void WorkoutSessionRun::show(const WorkoutSessionState& state) {
    if (!_controller) _controller = &_container.read(workoutSessionControllerProvider.notifier());
    dropScreen();
    _state = state;
    const PlatformServices services = _container.read(platformServicesProvider);
    const WorkoutScreenMedia media{_container.scheduler(), services.audioPlayers, services.audioSession};
    const auto onChange = [this] { changed(); };
    state.when(
        [&](const WorkoutSessionState::ShowPhase& s) {
            _screen = Screen::phase;
            _phase = std::make_unique<WorkoutPhaseScreen>(media, *_controller, s, _hooks.closeSession);
            _phase->setOnChange(onChange);
            // The move after the phase is the one seen next.
            onScreen(_controller->currentExercise().exerciseData.exerciseVideoUrl);
            prefetch(_controller->currentExercise().exerciseData.exerciseVideoUrl);
        },
        [&](const WorkoutSessionState::ComingUp& s) {
            _screen = Screen::comingUp;
            _comingUp = std::make_unique<WorkoutComingUpScreen>(media, *_controller, s);
            _comingUp->setOnChange(onChange);
            onScreen(s.workoutExercise.exerciseData.exerciseVideoUrl);
            prefetch(s.workoutExercise.exerciseData.exerciseVideoUrl);
        },
        [&](const WorkoutSessionState::ShowExercise& s) {
            onScreen(s.workoutExercise.exerciseData.exerciseVideoUrl);
            showExercise(s);
        },
        [&](const WorkoutSessionState::SessionComplete& s) {
            _screen = Screen::complete;
            onScreen("");
            _complete = std::make_unique<WorkoutCompleteScreen>(media, s, _hooks.closeSessionAndOverview);
        });
    changed();
}

std::shared_ptr<SessionVideoPrefetch> WorkoutSessionRun::sessionPrefetch() const {
    if (!_container.exists(sessionVideoPrefetchProvider)) return nullptr;
    return _container.read(sessionVideoPrefetchProvider);
}

void WorkoutSessionRun::onScreen(const std::string& url) {
    const std::shared_ptr<SessionVideoPrefetch> prefetch = sessionPrefetch();
    if (!prefetch) return;
    _toldPrefetch = prefetch;
    if (url.empty())
        prefetch->hide();
    else
        prefetch->show(url);
}

void WorkoutSessionRun::prefetch(const std::string& url) {
    // The overview's prefetch has it in hand (told by onScreen).
    if (sessionPrefetch()) return;
    FileCache* cache = _container.read(platformServicesProvider).fileCache;
    if (cache == nullptr || url.empty() || _downloading.count(url)) return;
    _downloading.insert(url);
    const std::weak_ptr<bool> alive = _alive;
    startDetached(cache->fetch(url), [this, alive, url](const Outcome<CachedFile>&) {
        if (!alive.expired()) _downloading.erase(url);
    });
}

void WorkoutSessionRun::showExercise(const WorkoutSessionState::ShowExercise& state) {
    _screen = Screen::exerciseLoading;
    lookUpVideo(state);
}

void WorkoutSessionRun::lookUpVideo(const WorkoutSessionState::ShowExercise& state) {
    const std::string url = state.workoutExercise.exerciseData.exerciseVideoUrl;
    const auto take = [this, state](const AsyncValue<std::optional<CachedFile>>& lookup) {
        if (_screen != Screen::exerciseLoading || lookup.isLoading()) return;
        if (lookup.hasError()) {
            _screen = Screen::exerciseError;
            _videoLookup.reset();
            changed();
            return;
        }
        std::optional<std::string> path;
        if (const auto& file = lookup.value()) path = file->path;
        showPlayer(state, std::move(path));
    };
    _videoLookup = _container.listen(cachedFileProvider(url), take);
    take(_container.read(cachedFileProvider(url)));
}

void WorkoutSessionRun::showPlayer(const WorkoutSessionState::ShowExercise& state,
                                   std::optional<std::string> cachedPath) {
    const PlatformServices services = _container.read(platformServicesProvider);
    _screen = Screen::exercise;
    _exercise = std::make_unique<WorkoutExerciseScreen>(
        ExercisePlayerPlatform{_container.scheduler(), *services.videoControllers, *services.audioPlayers,
                               services.audioSession},
        _container, *_controller, state, std::move(cachedPath), _hooks.showAudioSettings);
    _exercise->player().addListener([this] { changed(); });
    changed();
}

void WorkoutSessionRun::applicationPaused() {
    if (_phase) _phase->applicationPaused();
    if (_complete) _complete->applicationPaused();
    if (_exercise) _exercise->player().applicationPaused();
}

void WorkoutSessionRun::leave() {
    dropScreen();
    // A copy: closing the page may destroy this run, and the hook with it.
    const std::function<void()> close = _hooks.closeSession;
    if (close) close();
}

}  // namespace kinlo
