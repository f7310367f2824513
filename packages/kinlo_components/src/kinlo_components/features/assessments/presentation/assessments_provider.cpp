#include "kinlo_components/features/assessments/presentation/assessments_provider.h"

#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/services/assessments_repository_provider.h"

namespace kinlo {

const FutureProvider<Catalogue> assessmentsProvider(
    "assessmentsProvider", Lifetime::autoDispose, [](Ref ref) -> Task<Catalogue> {
        const std::string userId = ref.watch(moduleKeys(), [](const ModuleKeys& keys) { return keys.userId; });
        // Read, not watched: a new client alone does not reload the catalogue.
        const auto repository = ref.read(assessmentsRepositoryProvider);
        return repository->getAssessmentCategories(userId);
    });

std::string AssessmentsCounter::toString() const {
    return "AssessmentsCounter(completed: " + std::to_string(completed) + ", total: " + std::to_string(total) + ")";
}

AssessmentsCounter countCatalogue(const Catalogue& catalogue) {
    AssessmentsCounter counter;
    for (const auto& category : catalogue) {
        for (const auto& info : category.assessmentInfos) {
            ++counter.total;
            if (info.isComplete) ++counter.completed;
        }
    }
    return counter;
}

const Provider<AssessmentsCounter> assessmentsCounterProvider(
    "assessmentsCounterProvider", Lifetime::autoDispose, [](const Ref& ref) {
        const AsyncValue<Catalogue> catalogue = ref.watch(assessmentsProvider);
        // Any loading state counts as loading, the refresh after a submission included.
        if (catalogue.kind() != AsyncValue<Catalogue>::Kind::data) return AssessmentsCounter{};
        return countCatalogue(catalogue.value());
    });

}  // namespace kinlo
