#include "kinlo_components/services/prescriptions_repository_provider.h"

#include "kinlo_components/services/api_client_providers.h"

namespace kinlo {

const Provider<std::shared_ptr<const prescriptions_repository::PrescriptionsRepository>>
    prescriptionsRepositoryProvider("prescriptionsRepositoryProvider", Lifetime::keepAlive, [](const Ref& ref) {
        return std::make_shared<const prescriptions_repository::PrescriptionsRepository>(ref.watch(apiClientProvider));
    });

}  // namespace kinlo
