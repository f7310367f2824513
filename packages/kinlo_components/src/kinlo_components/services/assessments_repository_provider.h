#pragma once

#include <memory>

#include "assessments_repository/assessments_repository.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// The repository over the current backend client; a new one with each new client.
extern const Provider<std::shared_ptr<const assessments_repository::AssessmentsRepository>>
    assessmentsRepositoryProvider;

}  // namespace kinlo
