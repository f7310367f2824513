#include "kinlo_components/services/platform_services.h"

namespace kinlo {

const Provider<PlatformServices> platformServicesProvider(
    "platformServicesProvider", Lifetime::keepAlive, [](const Ref&) -> PlatformServices {
        throw StateError("platformServicesProvider must be overridden with the platform's services");
    });

}  // namespace kinlo
