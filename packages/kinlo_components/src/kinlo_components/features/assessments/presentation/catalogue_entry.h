#pragma once

#include <cstdint>
#include <optional>

#include "assessments_repository/models/assessment_info.h"
#include "kinlo_components/navigation/routes.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// A tap on a catalogue entry: counts an assessment start (every tap, complete entries too), then
// names the page to open: the assessment's, else the series'; none for an entry with neither.
std::optional<Route> startCatalogueEntry(Container& container, const assessments_repository::AssessmentInfo& entry);

// "Continue" to the next assessment: counts the start before the page for `nextAssessmentId` replaces
// the current one.
Route continueToNextAssessment(Container& container, std::int64_t nextAssessmentId);

}  // namespace kinlo
