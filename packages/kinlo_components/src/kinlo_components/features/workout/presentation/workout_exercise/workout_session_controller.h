#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "kinlo_components/features/workout/domain/workout.h"
#include "kinlo_components/features/workout/presentation/workout_exercise/workout_session_state.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// Why a session cannot start. The session page shows a plain "no exercises" screen for
// `noExercises`.
class WorkoutSessionUnavailable : public std::runtime_error {
public:
    enum class Reason {
        // The loading unit holds no workout (never the case once the overview is shown).
        noWorkout,
        // No block contributes a move: no blocks, or only empty or 0-repetition ones.
        noExercises,
    };
    WorkoutSessionUnavailable(Reason reason, const char* what) : std::runtime_error(what), _reason(reason) {}
    Reason reason() const { return _reason; }

private:
    Reason _reason;
};

// One run through the loaded workout: its blocks, repetitions and exercises unrolled into moves,
// walked forward and back. Timers and media belong to the screens; every operation sets the
// state at once.
class WorkoutSessionController final : public Notifier<WorkoutSessionState> {
public:
    static constexpr std::int64_t delay = 5;

    // Reads the loaded workout once and starts at the phase of block 1. Throws
    // WorkoutSessionUnavailable when there is no workout or no move.
    WorkoutSessionState build(Ref ref) override;

    // Unrolls `workout`: every block, numberOfRepetitions times, every exercise with the block's name.
    void setWorkoutExcercices(const Workout& workout);
    static std::vector<WorkoutExercise> flatten(const Workout& workout);

    void showComingUp();
    void showExercise();
    void showPhase();
    // The next move: a phase screen when its block name differs, a coming-up screen otherwise.
    // Does nothing on the last move.
    void setNextExercise();
    // The move before, shown at once. Does nothing on the first move.
    void setPreviousExercise();
    // The complete screen; counts a completed workout.
    void showSuccess();

    const Workout& workout() const { return _workout; }
    const std::vector<WorkoutExercise>& workoutExercises() const { return _workoutExercises; }
    std::int64_t totalExercises() const { return _totalExercises; }
    std::int64_t totalBlocks() const { return _totalBlocks; }
    std::int64_t currentExerciseIndex() const { return _currentExerciseIndex; }
    std::int64_t currentNumberExercise() const { return _currentNumberExercise; }
    std::int64_t movesToGo() const { return _movesToGo; }
    const WorkoutExercise& currentExercise() const { return _currentExercise; }
    const WorkoutBlock& currentWorkoutBloc() const { return _currentWorkoutBloc; }
    std::int64_t currentNumberBlock() const { return _currentNumberBlock; }

private:
    // The first block named as the move's block, and its one-based position.
    void locateBlockOf(const WorkoutExercise& move);
    void moveTo(std::int64_t index);

    Workout _workout;
    std::vector<WorkoutExercise> _workoutExercises;
    std::int64_t _totalExercises = 0;
    std::int64_t _totalBlocks = 0;
    std::int64_t _currentExerciseIndex = 0;
    std::int64_t _currentNumberExercise = 0;
    std::int64_t _movesToGo = 0;
    WorkoutExercise _currentExercise;
    WorkoutBlock _currentWorkoutBloc;
    std::int64_t _currentNumberBlock = 0;
};

extern const NotifierProvider<WorkoutSessionController> workoutSessionControllerProvider;

}  // namespace kinlo
