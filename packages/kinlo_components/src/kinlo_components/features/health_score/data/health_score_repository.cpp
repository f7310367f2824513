#include "kinlo_components/features/health_score/data/health_score_repository.h"

#include <utility>

#include "kinlo_components/services/api_client_providers.h"
#include "kinlo_components/services/result_envelope.h"

namespace kinlo {

namespace {

// GET `path` with "user_id"; the parsed body.
Task<json::Document> fetch(std::shared_ptr<const HttpClient> client, std::string path, std::string userId) {
    auto request = client->get(path, QueryParameters{{"user_id", std::move(userId)}});
    const std::string body = co_await std::move(request);
    co_return json::Document::parse(body);
}

Task<std::int64_t> readScore(std::shared_ptr<const HttpClient> client, std::string userId) {
    auto request = fetch(std::move(client), "/api/v1/movement_health/score", std::move(userId));
    const json::Document document = co_await std::move(request);
    const json::Object result = json::requireObject(unwrapEnvelope(document, "Error getUserHealthScore"), "result");
    co_return json::intOr(result, "movement_health_score", 0);
}

Task<std::vector<UserBodyFlag>> readBodyFlags(std::shared_ptr<const HttpClient> client, std::string userId) {
    auto request = fetch(std::move(client), "/api/v1/body_segments/user_body_flags", std::move(userId));
    const json::Document document = co_await std::move(request);
    const json::Array result = json::requireArray(unwrapEnvelope(document, "Error getUserBodyFlags"), "result");
    co_return json::decodeArray(result, "result", UserBodyFlag::fromJson);
}

}  // namespace

Task<std::int64_t> HealthScoreRepository::getUserHealthScore(std::string userId) const {
    return asPlainFailure(readScore(_client, std::move(userId)));
}

Task<std::vector<UserBodyFlag>> HealthScoreRepository::getUserBodyFlags(std::string userId) const {
    return asPlainFailure(readBodyFlags(_client, std::move(userId)));
}

const Provider<std::shared_ptr<const IHealthScoreRepository>> healthScoreRepositoryProvider(
    "healthScoreRepositoryProvider", Lifetime::autoDispose,
    [](const Ref& ref) -> std::shared_ptr<const IHealthScoreRepository> {
        return std::make_shared<const HealthScoreRepository>(ref.watch(httpClientProvider));
    });

}  // namespace kinlo
