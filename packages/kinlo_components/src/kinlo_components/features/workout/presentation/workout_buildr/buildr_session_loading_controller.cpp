#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_loading_controller.h"

#include <algorithm>
#include <string>
#include <utility>

#include "kinlo_components/features/workout/data/workout_repository.h"
#include "kinlo_components/persistence/module_keys_manager.h"

namespace kinlo {

const NotifierProvider<SelectedWorkoutId> selectedWorkoutIdProvider("selectedWorkoutIdProvider",
                                                                    Lifetime::keepAlive);

OrderedTextMap BuildrSessionLoadingController::queryFor(OrderedTextMap selected,
                                                        const OrderedTextMap& selectedEquipment,
                                                        const std::string& userId) {
    const bool hasUser = std::any_of(selected.begin(), selected.end(),
                                     [](const auto& entry) { return entry.first == "user_id"; });
    if (!hasUser) selected.emplace_back("user_id", userId);
    for (const auto& entry : selectedEquipment) {
        const bool present = std::any_of(selected.begin(), selected.end(),
                                         [&entry](const auto& e) { return e.first == entry.first; });
        if (!present) selected.push_back(entry);
    }
    return selected;
}

Task<Workout> BuildrSessionLoadingController::build(Ref ref) {
    const std::optional<std::int64_t> selectedId = ref.watch(selectedWorkoutIdProvider);
    // Read, not watched: a later tap in the builder does not refetch. A builder that is not open
    // has no answers, and is not started just to ask it.
    OrderedTextMap selected;
    OrderedTextMap equipment;
    if (ref.exists(buildrSessionInputControllerProvider)) {
        auto& input = ref.read(buildrSessionInputControllerProvider.notifier());
        selected = input.selected();
        equipment = input.selectedEquipment();
    }
    const std::string userId = ref.watch(moduleKeys(), [](const ModuleKeys& keys) { return keys.userId; });
    OrderedTextMap query = queryFor(std::move(selected), equipment, userId);
    const std::shared_ptr<const IWorkoutRepository> repository = ref.watch(workoutRepositoryProvider);

    auto wait = delay(ref.scheduler(), kMinimumWait);
    co_await std::move(wait);

    ref.invalidate(buildrSessionInputControllerProvider);
    ref.invalidate(validWorkoutBuildrProvider);

    if (!selectedId) {
        auto request = repository->getWorkoutFromAttributes(std::move(query));
        co_return co_await std::move(request);
    }
    auto request = repository->getWorkout(userId, *selectedId);
    co_return co_await std::move(request);
}

const NotifierProvider<BuildrSessionLoadingController> buildrSessionLoadingControllerProvider(
    "buildrSessionLoadingControllerProvider", Lifetime::autoDispose);

std::int64_t totalWorkoutExercisesCount(const AsyncValue<Workout>& loaded) {
    if (loaded.kind() != AsyncValue<Workout>::Kind::data) return 0;
    std::int64_t count = 0;
    for (const WorkoutBlock& block : loaded.value().workoutTemplateBody.workoutBlocks)
        count += static_cast<std::int64_t>(block.workoutExercises.size());
    return count;
}

const Provider<std::int64_t> totalWorkoutExercisesCountProvider(
    "totalWorkoutExercisesCountProvider", Lifetime::autoDispose, [](const Ref& ref) {
        return totalWorkoutExercisesCount(ref.watch(buildrSessionLoadingControllerProvider));
    });

void startBuiltSession(Container& container) {
    container.read(selectedWorkoutIdProvider.notifier()).set(std::nullopt);
    container.invalidate(buildrSessionLoadingControllerProvider);
}

void chooseMiniWorkout(Container& container, std::int64_t templateId) {
    container.read(selectedWorkoutIdProvider.notifier()).set(templateId);
}

}  // namespace kinlo
