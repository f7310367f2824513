#pragma once

#include <memory>

#include "kinlo_api/api_client.h"
#include "kinlo_api/kinlo_api.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// The backend client for assessments, prescriptions and relief; a new one per configuration.
extern const Provider<std::shared_ptr<const KinloApi>> apiClientProvider;

// The second client (workouts, health score), built from the configuration current when it is
// first read after a discard; read, not watched, by its users.
extern const Provider<std::shared_ptr<const HttpClient>> httpClientProvider;

}  // namespace kinlo
