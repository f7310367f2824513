#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kinlo_api/kinlo_api.h"
#include "kinlo_api/models/prescriptions/body_segment_exercise.h"
#include "kinlo_api/models/prescriptions/prescribed_exercise.h"
#include "kinlo_runtime/task.h"
#include "prescriptions_repository/prescriptions_failures.h"

namespace kinlo::prescriptions_repository {

// The user's prescriptions over the prescription endpoints. Each operation replaces an
// ApiClientError by its own failure kind; other errors pass through. The tasks keep the client
// alive and do not refer to the repository.
class PrescriptionsRepository {
public:
    explicit PrescriptionsRepository(std::shared_ptr<const KinloApi> apiClient) : _apiClient(std::move(apiClient)) {}

    // GetPrescribedExerciseFailure also when the backend knows no such exercise.
    Task<PrescribedExercise> getPrescribedExercise(std::int64_t id) const;
    // The segments that have exercises, in the order received.
    Task<std::vector<BodySegmentExercise>> getBodySegmentExercises(std::string userId) const;

    const std::shared_ptr<const KinloApi>& apiClient() const { return _apiClient; }

    // Drops the segments without exercises and copies the others, exercise by exercise.
    static std::vector<BodySegmentExercise> withExercises(const std::vector<BodySegmentExercise>& segments);

private:
    std::shared_ptr<const KinloApi> _apiClient;
};

}  // namespace kinlo::prescriptions_repository
