#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "kinlo_api/api_client.h"
#include "kinlo_components/features/health_score/domain/user_body_flag.h"
#include "kinlo_components/services/plain_exception.h"
#include "kinlo_runtime/state/container.h"
#include "kinlo_runtime/task.h"

namespace kinlo {

// The backend calls of the health score page.
class IHealthScoreRepository {
public:
    virtual ~IHealthScoreRepository() = default;
    virtual Task<std::int64_t> getUserHealthScore(std::string userId) const = 0;
    virtual Task<std::vector<UserBodyFlag>> getUserBodyFlags(std::string userId) const = 0;
};

// The health score calls over the second backend client (which reads the configuration current
// at each call).
class HealthScoreRepository final : public IHealthScoreRepository {
public:
    explicit HealthScoreRepository(std::shared_ptr<const HttpClient> client) : _client(std::move(client)) {}

    // "result"."movement_health_score"; missing or null gives 0.
    Task<std::int64_t> getUserHealthScore(std::string userId) const override;
    // "result", an array of flags in backend order.
    Task<std::vector<UserBodyFlag>> getUserBodyFlags(std::string userId) const override;

private:
    std::shared_ptr<const HttpClient> _client;
};

extern const Provider<std::shared_ptr<const IHealthScoreRepository>> healthScoreRepositoryProvider;

}  // namespace kinlo
