#include "kinlo_components/features/workout/presentation/workout_exercise/workout_session_controller.h"

#include <sstream>
#include <string>
#include <utility>

#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_loading_controller.h"
#include "kinlo_components/persistence/usage_data_manager.h"

namespace kinlo {

const char* WorkoutSessionState::variantName() const {
    return when([](const ShowPhase&) { return "showPhase"; }, [](const ComingUp&) { return "comingUp"; },
                [](const ShowExercise&) { return "showExercise"; },
                [](const SessionComplete&) { return "sessionComplete"; });
}

std::string WorkoutSessionState::toString() const {
    std::ostringstream out;
    out << "WorkoutSessionState." << variantName() << "(";
    when(
        [&](const ShowPhase& s) {
            out << "seconds: " << s.seconds << ", currentBlock: " << s.currentBlock
                << ", totalBlocks: " << s.totalBlocks << ", block: " << s.block.toString();
        },
        [&](const ComingUp& s) {
            out << "seconds: " << s.seconds << ", workoutExercise: " << s.workoutExercise.toString()
                << ", workout: " << s.workout.toString()
                << ", currentNumberExercise: " << s.currentNumberExercise
                << ", totalExercises: " << s.totalExercises;
        },
        [&](const ShowExercise& s) {
            out << "workoutExercise: " << s.workoutExercise.toString()
                << ", workout: " << s.workout.toString() << ", movesToGo: " << s.movesToGo
                << ", currentNumberExercise: " << s.currentNumberExercise
                << ", totalExercises: " << s.totalExercises << ", currentBlocName: " << s.currentBlocName;
        },
        [&](const SessionComplete& s) {
            out << "seconds: " << s.seconds << ", workout: " << s.workout.toString()
                << ", totalExercises: " << s.totalExercises;
        });
    out << ")";
    return out.str();
}

std::vector<WorkoutExercise> WorkoutSessionController::flatten(const Workout& workout) {
    std::vector<WorkoutExercise> moves;
    for (const WorkoutBlock& block : workout.workoutTemplateBody.workoutBlocks) {
        for (std::int64_t round = 0; round < block.numberOfRepetitions; ++round) {
            for (const WorkoutExercise& exercise : block.workoutExercises) {
                WorkoutExercise move = exercise;
                move.blockName = block.blockName;
                moves.push_back(std::move(move));
            }
        }
    }
    return moves;
}

void WorkoutSessionController::setWorkoutExcercices(const Workout& workout) {
    std::vector<WorkoutExercise> moves = flatten(workout);
    if (moves.empty()) {
        throw WorkoutSessionUnavailable(WorkoutSessionUnavailable::Reason::noExercises,
                                        "the workout has no exercise to play");
    }
    _workout = workout;
    _workoutExercises = std::move(moves);
    _totalBlocks = static_cast<std::int64_t>(workout.workoutTemplateBody.workoutBlocks.size());
    _totalExercises = static_cast<std::int64_t>(_workoutExercises.size());
    _currentWorkoutBloc = workout.workoutTemplateBody.workoutBlocks.front();
    _currentNumberBlock = 1;
    _currentExercise = _workoutExercises.front();
    _currentExerciseIndex = 0;
    _currentNumberExercise = 1;
    _movesToGo = _totalExercises - 1;
}

WorkoutSessionState WorkoutSessionController::build(Ref ref) {
    const AsyncValue<Workout> loaded = ref.read(buildrSessionLoadingControllerProvider);
    if (loaded.kind() != AsyncValue<Workout>::Kind::data) {
        throw WorkoutSessionUnavailable(WorkoutSessionUnavailable::Reason::noWorkout,
                                        "a session was started before its workout was loaded");
    }
    setWorkoutExcercices(loaded.value());
    return WorkoutSessionState::showPhase(delay, _currentNumberBlock, _totalBlocks, _currentWorkoutBloc);
}

void WorkoutSessionController::showComingUp() {
    setState(WorkoutSessionState::comingUp(delay, _currentExercise, _workout, _currentNumberExercise,
                                           _totalExercises));
}

void WorkoutSessionController::showExercise() {
    setState(WorkoutSessionState::showExercise(_currentExercise, _workout, _movesToGo, _currentNumberExercise,
                                               _totalExercises, _currentWorkoutBloc.blockName));
}

void WorkoutSessionController::showPhase() {
    setState(WorkoutSessionState::showPhase(delay, _currentNumberBlock, _totalBlocks, _currentWorkoutBloc));
}

void WorkoutSessionController::locateBlockOf(const WorkoutExercise& move) {
    std::int64_t position = 0;
    for (const WorkoutBlock& block : _workout.workoutTemplateBody.workoutBlocks) {
        ++position;
        if (move.blockName && block.blockName == *move.blockName) {
            _currentWorkoutBloc = block;
            _currentNumberBlock = position;
            return;
        }
    }
}

void WorkoutSessionController::moveTo(std::int64_t index) {
    _currentNumberExercise += index - _currentExerciseIndex;
    _currentExerciseIndex = index;
    _currentExercise = _workoutExercises[static_cast<std::size_t>(index)];
    locateBlockOf(_currentExercise);
    _movesToGo = _totalExercises - _currentNumberExercise;
}

void WorkoutSessionController::setNextExercise() {
    const std::int64_t next = _currentExerciseIndex + 1;
    if (next >= _totalExercises) return;
    const bool newBlock =
        _workoutExercises[static_cast<std::size_t>(next)].blockName != _currentExercise.blockName;
    moveTo(next);
    if (newBlock)
        showPhase();
    else
        showComingUp();
}

void WorkoutSessionController::setPreviousExercise() {
    const std::int64_t previous = _currentExerciseIndex - 1;
    if (previous < 0) return;
    moveTo(previous);
    showExercise();
}

void WorkoutSessionController::showSuccess() {
    setState(WorkoutSessionState::sessionComplete(delay, _workout, _totalExercises));
    ref().read(usageDataManagerProvider.notifier()).incrementWorkoutsCompleted();
}

const NotifierProvider<WorkoutSessionController> workoutSessionControllerProvider(
    "workoutSessionControllerProvider", Lifetime::autoDispose);

}  // namespace kinlo
