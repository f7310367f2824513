#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kinlo_api/kinlo_api.h"
#include "kinlo_api/models/prescriptions/body_segment_exercise.h"
#include "kinlo_api/models/prescriptions/prescribed_exercise.h"
#include "kinlo_runtime/task.h"

namespace kinlo {

// The prescription endpoints of the backend. The tasks it returns refer neither to it nor to the client.
class PrescriptionsResource {
public:
    explicit PrescriptionsResource(const KinloApi& api) : _api(&api) {}

    // None when the backend answers 404.
    Task<std::optional<PrescribedExercise>> getPrescribedExercise(std::int64_t id) const;
    // Always asks without equipment; 404 is an error like any other status.
    Task<std::vector<BodySegmentExercise>> getBodySegmentExercises(std::string userId) const;

private:
    const KinloApi* _api;
};

}  // namespace kinlo
