#include "kinlo_components/features/workout/ui/workout_exercise_models.h"

#include <QGuiApplication>

#include "kinlo_components/common_widgets/cached_video_player/cached_file_provider.h"
#include "kinlo_components/features/workout/presentation/audio_settings_controller.h"
#include "kinlo_components/features/workout/presentation/workout_exercise/workout_session_controller.h"
#include "kinlo_components/features/workout/ui/workout_routes.h"
#include "kinlo_components/navigation/routes.h"
#include "kinlo_components/services/platform_services.h"
#include "kinlo_components/theme/color_theme_provider.h"
#include "kinlo_qt/qt_video_player.h"

namespace kinlo {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

std::string hexRgb(Color color) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(color.value() & 0xFFFFFFu));
    return text;
}

}  // namespace

void WorkoutExerciseScreenModel::start() {
    const auto exercise = recordArgument<WorkoutExercise>(_exercise);
    if (!exercise) return setState(State::Error);
    follow<std::optional<CachedFile>>(cachedFileProvider(exercise->exerciseData.exerciseVideoUrl),
                                      [this](const std::optional<CachedFile>& file) {
                                          _cachedFile = file ? qs(file->path) : QString();
                                          emit contentChanged();
                                      });
}

WorkoutExerciseContentModel::WorkoutExerciseContentModel(QObject* parent) : PageModel(parent) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &WorkoutExerciseContentModel::onApplicationState);
}

WorkoutExerciseContentModel::~WorkoutExerciseContentModel() {
    *_alive = false;
    if (_player) {
        if (auto* qt = dynamic_cast<QtVideoController*>(_player->videoController().get()); qt && _sink)
            qt->detachSink(_sink);
        _player->dispose();
    }
}

QString WorkoutExerciseContentModel::name() const { return _record ? qs(_record->exerciseData.name) : QString(); }

QStringList WorkoutExerciseContentModel::cues() const {
    QStringList out;
    if (_record)
        for (const auto& cue : _record->exerciseData.getExerciseCues()) out.push_back(qs(cue));
    return out;
}

int WorkoutExerciseContentModel::durationSeconds() const {
    return _record ? static_cast<int>(_record->duration) : 0;
}

QString WorkoutExerciseContentModel::timeText() const { return _player ? qs(_player->timeText()) : QString(); }

WorkoutExerciseContentModel::VideoState WorkoutExerciseContentModel::videoState() const {
    if (!_player) return VideoState::Initializing;
    switch (_player->videoPhase()) {
        case ExercisePlayerController::VideoPhase::ready:
            return VideoState::Ready;
        case ExercisePlayerController::VideoPhase::failed:
            return VideoState::Failed;
        case ExercisePlayerController::VideoPhase::initializing:
            break;
    }
    return VideoState::Initializing;
}

qreal WorkoutExerciseContentModel::aspectRatio() const {
    if (!_player || !_player->videoController()) return 1.0;
    const double ratio = _player->videoController()->state().aspectRatio;
    return ratio > 0 ? ratio : 1.0;
}

void WorkoutExerciseContentModel::setVideoSink(QVideoSink* sink) {
    if (sink == _sink) return;
    if (_player) {
        if (auto* qt = dynamic_cast<QtVideoController*>(_player->videoController().get()); qt && _sink)
            qt->detachSink(_sink);
    }
    _sink = sink;
    attachSink();
    emit videoSinkChanged();
}

void WorkoutExerciseContentModel::attachSink() {
    if (!_player || !_sink) return;
    if (auto* qt = dynamic_cast<QtVideoController*>(_player->videoController().get())) qt->attachSink(_sink);
}

void WorkoutExerciseContentModel::later(std::function<void()> step) {
    const std::weak_ptr<bool> alive = _alive;
    container().scheduler().post([alive, step = std::move(step)] {
        if (!alive.expired()) step();
    });
}

void WorkoutExerciseContentModel::start() {
    _record = recordArgument<WorkoutExercise>(_exercise);
    if (!_record) return;
    const PlatformServices services = container().read(platformServicesProvider);
    if (services.videoControllers == nullptr || services.audioPlayers == nullptr) return;

    PlayerExercise exercise{.durationSeconds = static_cast<int>(_record->duration),
                            .videoUrl = _record->exerciseData.exerciseVideoUrl,
                            .cachedVideoPath = _cachedFile.isEmpty() ? std::nullopt
                                                                     : std::optional(_cachedFile.toStdString()),
                            .nameAudioUrl = _record->exerciseData.exerciseAudioNameUrl,
                            .tipAudioUrl = _record->exerciseData.exerciseAudioCueUrl,
                            .cues = _record->exerciseData.getExerciseCues()};

    Container* box = &container();
    Navigator* nav = navigator();
    const std::weak_ptr<bool> alive = _alive;
    ExercisePlayerActions actions;
    actions.soundSettings = [box] {
        const AudioSettings now = box->read(audioSettingsControllerProvider);
        return ExerciseSoundSettings{now.audioName, now.timingCues, now.formTips};
    };
    const bool last = _movesToGo == 0;
    actions.end = [this, box, last] {
        later([box, last] {
            auto& session = box->read(workoutSessionControllerProvider.notifier());
            if (last) session.showSuccess();
            else session.setNextExercise();
        });
    };
    // Not offered on the first move.
    if (_currentNumberExercise > 1) {
        actions.previousExercise = [this, box] {
            later([box] { box->read(workoutSessionControllerProvider.notifier()).setPreviousExercise(); });
        };
    }
    actions.showAudioSettings = [nav]() -> Task<void> {
        auto shown = nav->show(workoutRoutes::audioSettingsDialog());
        co_await std::move(shown);
    };

    _player = std::make_unique<ExercisePlayerController>(
        ExercisePlayerPlatform{container().scheduler(), *services.videoControllers, *services.audioPlayers,
                               services.audioSession},
        std::move(exercise), ExercisePlayerVariant::workout(), std::move(actions));
    _player->addListener([this, alive] {
        if (!alive.expired()) emit playerChanged();
    });
    _player->videoController()->addListener([this, alive] {
        if (!alive.expired()) emit playerChanged();
    });
    attachSink();
    emit playerChanged();
}

void WorkoutExerciseContentModel::onApplicationState(Qt::ApplicationState state) {
    if (!_player) return;
    if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden) _player->applicationPaused();
}

void WorkoutExerciseContentModel::tapPrevious() {
    if (_player) _player->tapPrevious();
}
void WorkoutExerciseContentModel::doubleTapPrevious() {
    if (_player) _player->doubleTapPrevious();
}
void WorkoutExerciseContentModel::tapPlayPause() {
    if (_player) _player->tapPlayPause();
}
void WorkoutExerciseContentModel::tapNext() {
    if (_player) _player->tapNext();
}
void WorkoutExerciseContentModel::tapCues() {
    if (_player) _player->tapCues();
}
void WorkoutExerciseContentModel::tapSound() {
    if (_player) _player->tapSound();
}

void WorkoutExerciseContentModel::tapBack() {
    if (!_player || _leaving || navigator() == nullptr) return;
    if (_player->isPlaying()) _player->tapPlayPause();
    startDetached(confirmLeave());
}

Task<void> WorkoutExerciseContentModel::confirmLeave() {
    _leaving = true;
    const std::weak_ptr<bool> alive = _alive;
    Navigator* nav = navigator();
    const ColorTheme theme = container().read(colorThemeNotifierProvider);
    const std::string sessionColour = hexRgb(theme.session.color());
    auto shown = nav->show(routes::alertDialog({.title = "Leave without finishing?",
                                                .content = "If you leave now, this session won't be saved.",
                                                .confirmText = "Stay and Finish",
                                                .cancelText = "Leave Anyway",
                                                .colorActions = sessionColour,
                                                .colorTexts = ""}));
    const RouteResult answer = co_await std::move(shown);
    if (alive.expired()) co_return;
    _leaving = false;
    if (answer.is_boolean() && answer.get<bool>()) {
        if (_player && !_player->isPlaying()) _player->tapPlayPause();
    } else if (answer.is_boolean()) {
        // Leave Anyway: the session page closes and the session ends uncounted.
        nav->pop();
    }
}

}  // namespace kinlo
