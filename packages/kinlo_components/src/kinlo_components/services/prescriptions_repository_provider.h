#pragma once

#include <memory>

#include "kinlo_runtime/state/container.h"
#include "prescriptions_repository/prescriptions_repository.h"

namespace kinlo {

// The repository over the current backend client; a new one with each new client.
extern const Provider<std::shared_ptr<const prescriptions_repository::PrescriptionsRepository>>
    prescriptionsRepositoryProvider;

}  // namespace kinlo
