#pragma once

#include <cstdint>
#include <optional>

#include "kinlo_api/models/assessments/assessment.h"
#include "kinlo_components/features/assessments/presentation/assessments_provider.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// One assessment by id, loaded once per key while it is held.
extern const FutureProviderFamily<Assessment, std::int64_t> getAssessmentProvider;

// The single assessment that follows entry `id` in its category, as the catalogue lists it.
std::optional<std::int64_t> nextAssessmentIdIn(const Catalogue& catalogue, std::int64_t id);

// None unless the catalogue is loaded; never starts the catalogue when no one holds it.
extern const ProviderFamily<std::optional<std::int64_t>, std::int64_t> nextAssessmentIdProvider;

}  // namespace kinlo
