#pragma once

#include <vector>

#include "kinlo_components/features/workout/presentation/workout_pregenerated/workout_pregenerated_state.h"
#include "kinlo_components/persistence/models/module_keys.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// The pre-made sessions: the recommended ones, and either every template or the host's categories
// with the templates whose tags they share. Fetched anew on every visit and every configuration.
class WorkoutPregeneratedController final : public AsyncNotifier<WorkoutPregeneratedState> {
public:
    Task<WorkoutPregeneratedState> build(Ref ref) override;

    // Each configured category (an absent list is empty). Throws json::JsonError for an element
    // that is not a category.
    static std::vector<WorkoutCategory> configuredCategories(const SharedJson& categories);
    // The categories with the templates (in `all`'s order) sharing a tag with them, exact case;
    // categories without a match are dropped.
    static std::vector<WorkoutCategory> matchCategories(const std::vector<WorkoutCategory>& configured,
                                                        const ReadOnlyList<WorkoutTemplate>& all);
};

extern const NotifierProvider<WorkoutPregeneratedController> workoutPregeneratedControllerProvider;

}  // namespace kinlo
