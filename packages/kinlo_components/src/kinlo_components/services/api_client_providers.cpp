#include "kinlo_components/services/api_client_providers.h"

#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/services/platform_services.h"

namespace kinlo {

const Provider<std::shared_ptr<const KinloApi>> apiClientProvider(
    "apiClientProvider", Lifetime::keepAlive, [](const Ref& ref) {
        const ModuleKeys keys = ref.watch(moduleKeys());
        HttpTransport& http = *ref.read(platformServicesProvider).http;
        return std::make_shared<const KinloApi>(keys.apiKey, keys.apiBaseUrl, http);
    });

const Provider<std::shared_ptr<const HttpClient>> httpClientProvider(
    "httpClientProvider", Lifetime::autoDispose, [](const Ref& ref) {
        // A new key or base URL is a new client; its watchers (the repositories) follow.
        const ApiClientKeys keys = ref.watch(
            moduleKeys(), [](const ModuleKeys& k) { return ApiClientKeys{k.apiKey, k.apiBaseUrl}; });
        HttpTransport& http = *ref.read(platformServicesProvider).http;
        // Asked at every request: each call returns its own copy.
        ApiClient client([keys] { return keys; }, http);  // NOLINT(performance-no-automatic-move)
        return std::make_shared<const HttpClient>(client.init());
    });

}  // namespace kinlo
