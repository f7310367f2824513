#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "kinlo_components/features/workout/domain/workout.h"
#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_input_controller.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// The pre-made template chosen on the sessions page, or none (the builder's answers are used).
class SelectedWorkoutId final : public Notifier<std::optional<std::int64_t>> {
public:
    std::optional<std::int64_t> build(Ref) override { return std::nullopt; }
    void set(std::optional<std::int64_t> id) { setState(id); }
};

extern const NotifierProvider<SelectedWorkoutId> selectedWorkoutIdProvider;

// The workout to play: generated from the builder's answers, or from the selected pre-made
// template. It waits two seconds first, so "building your session" always shows that long, and
// then clears the builder for its next visit.
class BuildrSessionLoadingController final : public AsyncNotifier<Workout> {
public:
    static constexpr std::chrono::milliseconds kMinimumWait{2000};

    Task<Workout> build(Ref ref) override;

    // The query of the generated workout: "duration", "area_of_body", "modality" (those chosen),
    // "user_id", then the chosen equipment.
    static OrderedTextMap queryFor(OrderedTextMap selected, const OrderedTextMap& selectedEquipment,
                                   const std::string& userId);
};

extern const NotifierProvider<BuildrSessionLoadingController> buildrSessionLoadingControllerProvider;

// The exercises over the loaded workout's blocks, each block counted once whatever its
// repetitions; 0 while loading or on error.
std::int64_t totalWorkoutExercisesCount(const AsyncValue<Workout>& loaded);
extern const Provider<std::int64_t> totalWorkoutExercisesCountProvider;

// "BUILD SESSION": the builder's answers are to be used, by a fresh loading controller.
void startBuiltSession(Container& container);
// A pre-made template was chosen: the loading controller fetches the workout made from it.
void chooseMiniWorkout(Container& container, std::int64_t templateId);

}  // namespace kinlo
