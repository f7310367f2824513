#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "kinlo_components/features/workout/domain/workout.h"
#include "kinlo_components/features/workout/domain/workout_block.h"
#include "kinlo_components/features/workout/domain/workout_exercise.h"

namespace kinlo {

// What the session page shows now: one of four screens with what it needs.
class WorkoutSessionState {
public:
    struct ShowPhase {
        std::int64_t seconds = 0;
        // One-based.
        std::int64_t currentBlock = 0;
        std::int64_t totalBlocks = 0;
        WorkoutBlock block;
        friend bool operator==(const ShowPhase&, const ShowPhase&) = default;
    };
    struct ComingUp {
        std::int64_t seconds = 0;
        WorkoutExercise workoutExercise;
        Workout workout;
        std::int64_t currentNumberExercise = 0;
        std::int64_t totalExercises = 0;
        friend bool operator==(const ComingUp&, const ComingUp&) = default;
    };
    struct ShowExercise {
        WorkoutExercise workoutExercise;
        Workout workout;
        std::int64_t movesToGo = 0;
        std::int64_t currentNumberExercise = 0;
        std::int64_t totalExercises = 0;
        std::string currentBlocName;
        friend bool operator==(const ShowExercise&, const ShowExercise&) = default;
    };
    struct SessionComplete {
        std::int64_t seconds = 0;
        Workout workout;
        std::int64_t totalExercises = 0;
        friend bool operator==(const SessionComplete&, const SessionComplete&) = default;
    };

    static WorkoutSessionState showPhase(std::int64_t seconds, std::int64_t currentBlock,
                                         std::int64_t totalBlocks, WorkoutBlock block) {
        return WorkoutSessionState(ShowPhase{seconds, currentBlock, totalBlocks, std::move(block)});
    }
    static WorkoutSessionState comingUp(std::int64_t seconds, WorkoutExercise workoutExercise,
                                        Workout workout, std::int64_t currentNumberExercise,
                                        std::int64_t totalExercises) {
        return WorkoutSessionState(ComingUp{seconds, std::move(workoutExercise), std::move(workout),
                                            currentNumberExercise, totalExercises});
    }
    static WorkoutSessionState showExercise(WorkoutExercise workoutExercise, Workout workout,
                                            std::int64_t movesToGo, std::int64_t currentNumberExercise,
                                            std::int64_t totalExercises, std::string currentBlocName) {
        return WorkoutSessionState(ShowExercise{std::move(workoutExercise), std::move(workout), movesToGo,
                                                currentNumberExercise, totalExercises,
                                                std::move(currentBlocName)});
    }
    static WorkoutSessionState sessionComplete(std::int64_t seconds, Workout workout,
                                               std::int64_t totalExercises) {
        return WorkoutSessionState(SessionComplete{seconds, std::move(workout), totalExercises});
    }

    // Exactly one handler runs, given the variant's fields.
    template <class OnPhase, class OnComingUp, class OnExercise, class OnComplete>
    decltype(auto) when(OnPhase onPhase, OnComingUp onComingUp, OnExercise onExercise,
                        OnComplete onComplete) const {
        struct Visit {
            OnPhase& a;
            OnComingUp& b;
            OnExercise& c;
            OnComplete& d;
            decltype(auto) operator()(const ShowPhase& s) const { return a(s); }
            decltype(auto) operator()(const ComingUp& s) const { return b(s); }
            decltype(auto) operator()(const ShowExercise& s) const { return c(s); }
            decltype(auto) operator()(const SessionComplete& s) const { return d(s); }
        };
        return std::visit(Visit{onPhase, onComingUp, onExercise, onComplete}, _value);
    }

    template <class V>
    const V* as() const {
        return std::get_if<V>(&_value);
    }
    // "showPhase", "comingUp", "showExercise" or "sessionComplete".
    const char* variantName() const;
    // "WorkoutSessionState.showPhase(seconds: 5, currentBlock: 1, ...)".
    std::string toString() const;

    friend bool operator==(const WorkoutSessionState&, const WorkoutSessionState&) = default;

private:
    using Value = std::variant<ShowPhase, ComingUp, ShowExercise, SessionComplete>;
    explicit WorkoutSessionState(Value value) : _value(std::move(value)) {}
    Value _value;
};

}  // namespace kinlo
