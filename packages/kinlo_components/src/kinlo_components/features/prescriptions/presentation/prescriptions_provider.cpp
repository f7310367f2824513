#include "kinlo_components/features/prescriptions/presentation/prescriptions_provider.h"

#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/services/prescriptions_repository_provider.h"

namespace kinlo {

const FutureProvider<Prescriptions> prescriptionsProvider(
    "prescriptionsProvider", Lifetime::autoDispose, [](Ref ref) -> Task<Prescriptions> {
        const std::string userId = ref.watch(moduleKeys(), [](const ModuleKeys& keys) { return keys.userId; });
        // Read, not watched: a new client alone does not reload the list.
        const auto repository = ref.read(prescriptionsRepositoryProvider);
        return repository->getBodySegmentExercises(userId);
    });

std::vector<PrescribedExercise> flattenPrescriptions(const Prescriptions& prescriptions) {
    std::vector<PrescribedExercise> all;
    for (const BodySegmentExercise& segment : prescriptions) {
        all.insert(all.end(), segment.prescribedExercises.begin(), segment.prescribedExercises.end());
    }
    return all;
}

}  // namespace kinlo
