#include "kinlo_components/features/assessment/presentation/assessment_providers.h"

#include <algorithm>

#include "kinlo_components/services/assessments_repository_provider.h"

namespace kinlo {

const FutureProviderFamily<Assessment, std::int64_t> getAssessmentProvider(
    "getAssessmentProvider", Lifetime::autoDispose, [](Ref ref, std::int64_t id) -> Task<Assessment> {
        const auto repository = ref.read(assessmentsRepositoryProvider);
        return repository->getAssessment(id);
    });

std::optional<std::int64_t> nextAssessmentIdIn(const Catalogue& catalogue, std::int64_t id) {
    for (const auto& category : catalogue) {
        const auto& infos = category.assessmentInfos;
        const auto found = std::find_if(infos.begin(), infos.end(), [id](const auto& info) { return info.id == id; });
        if (found == infos.end()) continue;
        const auto following = std::next(found);
        if (following == infos.end()) return std::nullopt;
        return following->assessmentId;
    }
    return std::nullopt;
}

const ProviderFamily<std::optional<std::int64_t>, std::int64_t> nextAssessmentIdProvider(
    "nextAssessmentIdProvider", Lifetime::autoDispose,
    [](const Ref& ref, const std::int64_t& id) -> std::optional<std::int64_t> {
        // Asking without creating: the completion dialog must not start a catalogue load.
        if (!ref.exists(assessmentsProvider)) return std::nullopt;
        const AsyncValue<Catalogue> catalogue = ref.watch(assessmentsProvider);
        if (catalogue.kind() != AsyncValue<Catalogue>::Kind::data) return std::nullopt;
        return nextAssessmentIdIn(catalogue.value(), id);
    });

}  // namespace kinlo
