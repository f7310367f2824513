#include "kinlo_components/features/workout/ui/session_exercises_page_model.h"

#include "kinlo_components/features/workout/presentation/workout_exercise/workout_session_controller.h"
#include "kinlo_components/utils/extensions.h"

namespace kinlo {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

SessionExercisesPageModel::~SessionExercisesPageModel() { *_alive = false; }

void SessionExercisesPageModel::start() {
    try {
        _session = container().listen(
            workoutSessionControllerProvider, [this](const WorkoutSessionState& state) { show(state); }, true);
    } catch (const WorkoutSessionUnavailable& unavailable) {
        _screen = unavailable.reason() == WorkoutSessionUnavailable::Reason::noExercises ? Screen::NoExercises
                                                                                          : Screen::Failed;
        ++_serial;
        emit screenChanged();
    } catch (const std::exception&) {
        _screen = Screen::Failed;
        ++_serial;
        emit screenChanged();
    }
}

void SessionExercisesPageModel::show(const WorkoutSessionState& state) {
    _state = state;
    _screen = state.when([](const WorkoutSessionState::ShowPhase&) { return Screen::Phase; },
                         [](const WorkoutSessionState::ComingUp&) { return Screen::ComingUp; },
                         [](const WorkoutSessionState::ShowExercise&) { return Screen::Exercise; },
                         [](const WorkoutSessionState::SessionComplete&) { return Screen::Complete; });
    _currentMove.reset();
    if (_screen == Screen::Phase) {
        _currentMove = container().read(workoutSessionControllerProvider.notifier()).currentExercise();
    }
    ++_serial;
    emit screenChanged();
}

const Workout* SessionExercisesPageModel::workout() const {
    if (!_state) return nullptr;
    if (const auto* s = _state->as<WorkoutSessionState::ComingUp>()) return &s->workout;
    if (const auto* s = _state->as<WorkoutSessionState::ShowExercise>()) return &s->workout;
    if (const auto* s = _state->as<WorkoutSessionState::SessionComplete>()) return &s->workout;
    return nullptr;
}

int SessionExercisesPageModel::seconds() const {
    if (!_state) return 0;
    return static_cast<int>(_state->when([](const WorkoutSessionState::ShowPhase& s) { return s.seconds; },
                                         [](const WorkoutSessionState::ComingUp& s) { return s.seconds; },
                                         [](const WorkoutSessionState::ShowExercise&) { return std::int64_t{0}; },
                                         [](const WorkoutSessionState::SessionComplete& s) { return s.seconds; }));
}

int SessionExercisesPageModel::currentNumberBlock() const {
    const auto* s = _state ? _state->as<WorkoutSessionState::ShowPhase>() : nullptr;
    return s ? static_cast<int>(s->currentBlock) : 0;
}

int SessionExercisesPageModel::totalBlocks() const {
    const auto* s = _state ? _state->as<WorkoutSessionState::ShowPhase>() : nullptr;
    return s ? static_cast<int>(s->totalBlocks) : 0;
}

QString SessionExercisesPageModel::blockName() const {
    const auto* s = _state ? _state->as<WorkoutSessionState::ShowPhase>() : nullptr;
    if (!s) return {};
    try {
        return qs(toTitleCase(s->block.blockName));
    } catch (const FormatError&) {
        return qs(s->block.blockName);
    }
}

namespace {
const WorkoutExercise* moveOf(const std::optional<WorkoutSessionState>& state,
                              const std::optional<WorkoutExercise>& phaseMove) {
    if (!state) return nullptr;
    if (const auto* s = state->as<WorkoutSessionState::ComingUp>()) return &s->workoutExercise;
    if (const auto* s = state->as<WorkoutSessionState::ShowExercise>()) return &s->workoutExercise;
    return phaseMove ? &*phaseMove : nullptr;
}
}  // namespace

QString SessionExercisesPageModel::exerciseName() const {
    const WorkoutExercise* move = moveOf(_state, _currentMove);
    return move ? qs(move->exerciseData.name) : QString();
}

QString SessionExercisesPageModel::videoUrl() const {
    const WorkoutExercise* move = moveOf(_state, _currentMove);
    return move ? qs(move->exerciseData.exerciseVideoUrl) : QString();
}

QVariant SessionExercisesPageModel::workoutExercise() const {
    const WorkoutExercise* move = moveOf(_state, _currentMove);
    return move ? recordVariant(*move) : QVariant();
}

int SessionExercisesPageModel::currentNumberExercise() const {
    if (!_state) return 0;
    if (const auto* s = _state->as<WorkoutSessionState::ComingUp>()) return static_cast<int>(s->currentNumberExercise);
    if (const auto* s = _state->as<WorkoutSessionState::ShowExercise>()) return static_cast<int>(s->currentNumberExercise);
    return 0;
}

int SessionExercisesPageModel::totalExercises() const {
    if (!_state) return 0;
    if (const auto* s = _state->as<WorkoutSessionState::ComingUp>()) return static_cast<int>(s->totalExercises);
    if (const auto* s = _state->as<WorkoutSessionState::ShowExercise>()) return static_cast<int>(s->totalExercises);
    if (const auto* s = _state->as<WorkoutSessionState::SessionComplete>()) return static_cast<int>(s->totalExercises);
    return 0;
}

int SessionExercisesPageModel::movesToGo() const {
    const auto* s = _state ? _state->as<WorkoutSessionState::ShowExercise>() : nullptr;
    return s ? static_cast<int>(s->movesToGo) : 0;
}

QString SessionExercisesPageModel::currentBlocName() const {
    const auto* s = _state ? _state->as<WorkoutSessionState::ShowExercise>() : nullptr;
    return s ? qs(s->currentBlocName).toUpper() : QString();
}

QString SessionExercisesPageModel::workoutName() const {
    const Workout* w = workout();
    return w ? qs(w->workoutTemplateBody.workoutName) : QString();
}

int SessionExercisesPageModel::workoutDuration() const {
    const Workout* w = workout();
    return w ? static_cast<int>(w->workoutTemplateBody.workoutDuration) : 0;
}

QString SessionExercisesPageModel::workoutAreaOfBody() const {
    const Workout* w = workout();
    return w ? qs(w->workoutTemplateBody.workoutAreaOfBody) : QString();
}

QString SessionExercisesPageModel::workoutModality() const {
    const Workout* w = workout();
    return w ? qs(w->workoutTemplateBody.workoutModality) : QString();
}

void SessionExercisesPageModel::forward() {
    if (navigator() == nullptr || _left) return;
    auto& session = container().read(workoutSessionControllerProvider.notifier());
    if (_screen == Screen::Phase) session.showComingUp();
    else if (_screen == Screen::ComingUp) session.showExercise();
}

void SessionExercisesPageModel::back() {
    if (navigator() == nullptr || _left) return;
    auto& session = container().read(workoutSessionControllerProvider.notifier());
    if (_screen == Screen::Phase) {
        if (currentNumberBlock() <= 1) return leave();
        session.setPreviousExercise();
    } else if (_screen == Screen::ComingUp) {
        if (currentNumberExercise() <= 1) return session.showPhase();
        session.setPreviousExercise();
    }
}

void SessionExercisesPageModel::leave() {
    if (navigator() == nullptr || _left) return;
    _left = true;
    navigator()->pop();
}

void SessionExercisesPageModel::close() {
    if (navigator() == nullptr || _left) return;
    _left = true;
    NavigationStack& stack = navigator()->stack();
    stack.pop();
    stack.pop();
}

}  // namespace kinlo
