#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "kinlo_api/api_client.h"
#include "kinlo_components/features/health_score/domain/user_body_flag.h"
#include "kinlo_runtime/state/container.h"
#include "kinlo_runtime/task.h"

namespace kinlo {

// The failure of a repository over the second client. Its text form is "Exception: " followed by
// the message; a caught failure is raised again with its text form as the message.
class PlainException : public std::exception {
public:
    explicit PlainException(std::string message);

    const std::string& message() const { return _message; }
    const char* what() const noexcept override { return _text.c_str(); }

private:
    std::string _message;
    std::string _text;
};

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
