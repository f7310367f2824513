#include "kinlo_components/features/workout/ui/session_exercises_page_model.h"

#include <QGuiApplication>
#include <cstdio>

#include "kinlo_components/features/workout/ui/workout_routes.h"
#include "kinlo_components/navigation/routes.h"
#include "kinlo_components/services/platform_services.h"
#include "kinlo_components/theme/color_theme_provider.h"

namespace kinlo {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

std::string hexRgb(Color color) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(color.value() & 0xFFFFFFu));
    return text;
}

}  // namespace

SessionExercisesPageModel::SessionExercisesPageModel(QObject* parent) : PageModel(parent) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (_run && (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden))
            _run->applicationPaused();
    });
}

SessionExercisesPageModel::~SessionExercisesPageModel() {
    *_alive = false;
    _display.show(nullptr);
    _run.reset();
}

void SessionExercisesPageModel::later(std::function<void(Navigator&)> step) {
    Navigator* nav = navigator();
    const std::weak_ptr<bool> alive = _alive;
    container().scheduler().post([nav, alive, step = std::move(step)] {
        if (!alive.expired()) step(*nav);
    });
}

void SessionExercisesPageModel::start() {
    Navigator* nav = navigator();
    WorkoutSessionRun::Hooks hooks;
    hooks.closeSession = [this] { later([](Navigator& n) { n.pop(); }); };
    hooks.closeSessionAndOverview = [this] {
        later([](Navigator& n) {
            n.stack().pop();
            n.stack().pop();
        });
    };
    hooks.showAudioSettings = [nav]() -> Task<void> {
        auto shown = nav->show(workoutRoutes::audioSettingsDialog());
        co_await std::move(shown);
    };
    const std::weak_ptr<bool> alive = _alive;
    hooks.onChange = [this, alive] {
        if (!alive.expired()) onRunChanged();
    };
    _run = std::make_unique<WorkoutSessionRun>(container(), std::move(hooks));
    onRunChanged();
}

void SessionExercisesPageModel::onRunChanged() {
    if (!_run) return;
    const void* shown = nullptr;
    if (_run->phase())
        shown = _run->phase();
    else if (_run->comingUp())
        shown = _run->comingUp();
    else if (_run->exercise())
        shown = _run->exercise();
    else if (_run->complete())
        shown = _run->complete();
    const bool newScreen = _serial == 0 || shown != _shown || _run->screen() != _shownScreen;
    _shown = shown;
    _shownScreen = _run->screen();
    if (!newScreen) {
        emit changed();
        return;
    }

    _display.show(nullptr);
    if (_run->exercise()) {
        const std::weak_ptr<bool> alive = _alive;
        _run->exercise()->player().videoController()->addListener([this, alive] {
            if (!alive.expired()) emit changed();
        });
        _display.show(_run->exercise()->player().videoController());
    }
    ++_serial;
    emit screenChanged();
    emit changed();
}

SessionExercisesPageModel::Screen SessionExercisesPageModel::screen() const {
    if (!_run) return Screen::NoExercises;
    switch (_run->screen()) {
        case WorkoutSessionRun::Screen::noExercises:
            return Screen::NoExercises;
        case WorkoutSessionRun::Screen::phase:
            return Screen::Phase;
        case WorkoutSessionRun::Screen::comingUp:
            return Screen::ComingUp;
        case WorkoutSessionRun::Screen::exerciseLoading:
            return Screen::ExerciseLoading;
        case WorkoutSessionRun::Screen::exerciseError:
            return Screen::ExerciseError;
        case WorkoutSessionRun::Screen::exercise:
            return Screen::Exercise;
        case WorkoutSessionRun::Screen::complete:
            return Screen::Complete;
    }
    return Screen::NoExercises;
}

namespace {
const WorkoutCountdownScreen* countdownOf(const WorkoutSessionRun* run) {
    if (!run) return nullptr;
    if (run->phase()) return run->phase();
    return run->comingUp();
}
}  // namespace

QString SessionExercisesPageModel::timeText() const {
    if (const auto* c = countdownOf(_run.get())) return qs(c->timeText());
    if (_run && _run->exercise()) return qs(_run->exercise()->player().timeText());
    return {};
}

qint64 SessionExercisesPageModel::remaining() const {
    const auto* c = countdownOf(_run.get());
    return c ? c->remainingSeconds() : 0;
}

QString SessionExercisesPageModel::countdownLabel() const {
    if (_run && _run->phase()) return qs(WorkoutPhaseScreen::startingInLabel());
    if (_run && _run->comingUp()) return qs(_run->comingUp()->readyLabel());
    return {};
}

QString SessionExercisesPageModel::phaseLabel() const {
    return _run && _run->phase() ? qs(_run->phase()->phaseLabel()) : QString();
}

QString SessionExercisesPageModel::blockTitle() const {
    return _run && _run->phase() ? qs(_run->phase()->blockTitle()) : QString();
}

QString SessionExercisesPageModel::exerciseName() const {
    if (_run && _run->comingUp()) return qs(_run->comingUp()->exerciseName());
    if (_run && _run->exercise()) return qs(_run->exercise()->state().workoutExercise.exerciseData.name);
    return {};
}

QString SessionExercisesPageModel::videoUrl() const {
    return _run && _run->comingUp() ? qs(_run->comingUp()->videoUrl()) : QString();
}

QString SessionExercisesPageModel::headerTitle() const {
    return _run && _run->exercise() ? qs(_run->exercise()->headerTitle()) : QString();
}

QString SessionExercisesPageModel::moveLabel() const {
    return _run && _run->exercise() ? qs(_run->exercise()->moveLabel()) : QString();
}

QString SessionExercisesPageModel::modality() const {
    return _run && _run->exercise() ? qs(_run->exercise()->modality()) : QString();
}

QStringList SessionExercisesPageModel::cues() const {
    QStringList out;
    if (_run && _run->exercise())
        for (const auto& cue : _run->exercise()->cues()) out.push_back(qs(cue));
    return out;
}

qint64 SessionExercisesPageModel::seconds() const {
    return _run && _run->exercise() ? _run->exercise()->player().currentSeconds() : 0;
}

qint64 SessionExercisesPageModel::durationSeconds() const {
    return _run && _run->exercise() ? _run->exercise()->player().exercise().durationSeconds : 0;
}

bool SessionExercisesPageModel::isPlaying() const {
    return _run && _run->exercise() && _run->exercise()->player().isPlaying();
}

bool SessionExercisesPageModel::showCues() const {
    return _run && _run->exercise() && _run->exercise()->player().showCues();
}

SessionExercisesPageModel::VideoState SessionExercisesPageModel::videoState() const {
    if (!_run || !_run->exercise()) return VideoState::Initializing;
    switch (_run->exercise()->player().videoPhase()) {
        case ExercisePlayerController::VideoPhase::ready:
            return VideoState::Ready;
        case ExercisePlayerController::VideoPhase::failed:
            return VideoState::Failed;
        case ExercisePlayerController::VideoPhase::initializing:
            break;
    }
    return VideoState::Initializing;
}

qreal SessionExercisesPageModel::aspectRatio() const {
    if (!_run || !_run->exercise() || !_run->exercise()->player().videoController()) return 1.0;
    const double ratio = _run->exercise()->player().videoController()->state().aspectRatio;
    return ratio > 0 ? ratio : 1.0;
}

bool SessionExercisesPageModel::hasPreviousExercise() const {
    return _run && _run->exercise() && _run->exercise()->previousOffered();
}

QString SessionExercisesPageModel::completeTitle() const {
    return _run && _run->complete() ? qs(_run->complete()->title()) : QString();
}

QVariantList SessionExercisesPageModel::cards() const {
    QVariantList out;
    if (_run && _run->complete()) {
        for (const auto& card : _run->complete()->cards())
            out.push_back(QVariantMap{
                {"iconPath", qs(card.iconPath)}, {"title", qs(card.title)}, {"subtitle", qs(card.subtitle)}});
    }
    return out;
}

void SessionExercisesPageModel::setVideoSink(QVideoSink* sink) {
    if (sink == _display.sink()) return;
    _display.setSink(sink);
    emit videoSinkChanged();
}

void SessionExercisesPageModel::forward() {
    if (auto* c = const_cast<WorkoutCountdownScreen*>(countdownOf(_run.get()))) c->forward();
}

void SessionExercisesPageModel::back() {
    if (auto* c = const_cast<WorkoutCountdownScreen*>(countdownOf(_run.get()))) c->back();
}

void SessionExercisesPageModel::tapPrevious() {
    if (_run && _run->exercise()) _run->exercise()->player().tapPrevious();
}
void SessionExercisesPageModel::doubleTapPrevious() {
    if (_run && _run->exercise()) _run->exercise()->player().doubleTapPrevious();
}
void SessionExercisesPageModel::tapPlayPause() {
    if (_run && _run->exercise()) _run->exercise()->player().tapPlayPause();
}
void SessionExercisesPageModel::tapNext() {
    if (_run && _run->exercise()) _run->exercise()->player().tapNext();
}
void SessionExercisesPageModel::tapCues() {
    if (_run && _run->exercise()) _run->exercise()->player().tapCues();
}
void SessionExercisesPageModel::tapSound() {
    if (_run && _run->exercise()) _run->exercise()->player().tapSound();
}

void SessionExercisesPageModel::close() {
    if (_run && _run->complete()) _run->complete()->close();
}

void SessionExercisesPageModel::tapBack() {
    if (!_run || !_run->exercise() || _leaving || navigator() == nullptr) return;
    _run->exercise()->leaveRequested();
    startDetached(confirmLeave());
}

Task<void> SessionExercisesPageModel::confirmLeave() {
    _leaving = true;
    const std::weak_ptr<bool> alive = _alive;
    Navigator* nav = navigator();
    const ColorTheme theme = container().read(colorThemeNotifierProvider);
    auto shown = nav->show(routes::alertDialog({.title = WorkoutExerciseScreen::kLeaveTitle,
                                                .content = WorkoutExerciseScreen::kLeaveText,
                                                .confirmText = WorkoutExerciseScreen::kStayButton,
                                                .cancelText = WorkoutExerciseScreen::kLeaveButton,
                                                .colorActions = hexRgb(theme.session.color()),
                                                .colorTexts = ""}));
    const RouteResult answer = co_await std::move(shown);
    if (alive.expired()) co_return;
    _leaving = false;
    if (!answer.is_boolean() || !_run || !_run->exercise()) co_return;
    if (answer.get<bool>()) {
        _run->exercise()->stayAndFinish();
    } else {
        // Leave Anyway: the session page closes; nothing is counted.
        _run->leave();
    }
}

}  // namespace kinlo
