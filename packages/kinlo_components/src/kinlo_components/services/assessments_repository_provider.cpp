#include "kinlo_components/services/assessments_repository_provider.h"

#include "kinlo_components/services/api_client_providers.h"

namespace kinlo {

const Provider<std::shared_ptr<const assessments_repository::AssessmentsRepository>> assessmentsRepositoryProvider(
    "assessmentsRepositoryProvider", Lifetime::keepAlive, [](const Ref& ref) {
        return std::make_shared<const assessments_repository::AssessmentsRepository>(ref.watch(apiClientProvider));
    });

}  // namespace kinlo
