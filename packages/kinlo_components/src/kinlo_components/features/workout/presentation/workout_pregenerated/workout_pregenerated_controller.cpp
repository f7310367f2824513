#include "kinlo_components/features/workout/presentation/workout_pregenerated/workout_pregenerated_controller.h"

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "kinlo_api/models/assessments/hash_combine.h"
#include "kinlo_components/features/workout/data/workout_repository.h"
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/utils/helpers.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

WorkoutPregeneratedState WorkoutPregeneratedState::copyWith(
    const WorkoutPregeneratedStateChanges& changes) const {
    WorkoutPregeneratedState copy = *this;
    if (changes.recommendedWorkouts) copy.recommendedWorkouts = *changes.recommendedWorkouts;
    if (changes.categoriesWithWorkouts) copy.categoriesWithWorkouts = *changes.categoriesWithWorkouts;
    if (changes.workouts) copy.workouts = *changes.workouts;
    return copy;
}

std::string WorkoutPregeneratedState::toString() const {
    const auto list = [](const auto& items) {
        std::string out = "[";
        bool first = true;
        for (const auto& item : items) {
            if (!first) out += ", ";
            first = false;
            out += item.toString();
        }
        return out + "]";
    };
    return "WorkoutPregeneratedState(recommendedWorkouts: " + list(recommendedWorkouts) +
           ", categoriesWithWorkouts: " + list(categoriesWithWorkouts) + ", workouts: " + list(workouts) +
           ")";
}

std::vector<WorkoutCategory> WorkoutPregeneratedController::configuredCategories(
    const SharedJson& categories) {
    std::vector<WorkoutCategory> configured;
    if (!categories || categories->is_null()) return configured;
    // One reading path: the held value is read again as the text it was.
    const json::Document document = json::Document::fromJson(*categories);
    const json::Array elements = json::requireArray(document.root(), "workout_categories");
    for (json::Element element : elements) configured.push_back(WorkoutCategory::fromJson(element));
    return configured;
}

std::vector<WorkoutCategory> WorkoutPregeneratedController::matchCategories(
    const std::vector<WorkoutCategory>& configured, const ReadOnlyList<WorkoutTemplate>& all) {
    std::vector<WorkoutCategory> matched;
    for (const WorkoutCategory& category : configured) {
        std::vector<WorkoutTemplate> templates;
        for (const WorkoutTemplate& candidate : all) {
            if (elementsAppearInBothList(candidate.tags, category.tags)) templates.push_back(candidate);
        }
        if (templates.empty()) continue;
        matched.push_back(WorkoutCategory{
            .name = category.name, .tags = category.tags, .workoutTemplates = std::move(templates)});
    }
    return matched;
}

Task<WorkoutPregeneratedState> WorkoutPregeneratedController::build(Ref ref) {
    // The pointer is new with every configuration message, so every message refetches.
    const SharedJson categories =
        ref.watch(moduleKeys(), [](const ModuleKeys& keys) { return keys.workoutCategories; });
    const std::shared_ptr<const IWorkoutRepository> repository = ref.watch(workoutRepositoryProvider);
    const std::vector<WorkoutCategory> configured = configuredCategories(categories);

    auto recommendedRequest = repository->getPregeneratedWorkouts(std::string("recommended"));
    std::vector<WorkoutTemplate> recommended = co_await std::move(recommendedRequest);
    auto allRequest = repository->getPregeneratedWorkouts(std::nullopt);
    std::vector<WorkoutTemplate> all = co_await std::move(allRequest);

    WorkoutPregeneratedState state;
    state.recommendedWorkouts = std::move(recommended);
    if (!configured.empty()) {
        state.categoriesWithWorkouts = matchCategories(configured, ReadOnlyList<WorkoutTemplate>(all));
        all.clear();
    }
    state.workouts = std::move(all);
    co_return state;
}

const NotifierProvider<WorkoutPregeneratedController> workoutPregeneratedControllerProvider(
    "workoutPregeneratedControllerProvider", Lifetime::autoDispose);

}  // namespace kinlo

std::size_t std::hash<kinlo::WorkoutPregeneratedState>::operator()(
    const kinlo::WorkoutPregeneratedState& value) const noexcept {
    std::size_t seed = 0;
    kinlo::hashing::add(seed, value.recommendedWorkouts);
    kinlo::hashing::add(seed, value.categoriesWithWorkouts);
    kinlo::hashing::add(seed, value.workouts);
    return seed;
}
