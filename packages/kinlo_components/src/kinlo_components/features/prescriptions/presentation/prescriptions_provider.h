#pragma once

#include <vector>

#include "kinlo_api/models/prescriptions/body_segment_exercise.h"
#include "kinlo_api/models/prescriptions/prescribed_exercise.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

using Prescriptions = std::vector<BodySegmentExercise>;

// The configured user's segments with exercises. Rebuilt only when the user id changes: a new API
// key or base URL alone does not reload it.
extern const FutureProvider<Prescriptions> prescriptionsProvider;

// Every exercise, segment after segment; an exercise's index is its position here.
std::vector<PrescribedExercise> flattenPrescriptions(const Prescriptions& prescriptions);

}  // namespace kinlo
