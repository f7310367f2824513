#include "prescriptions_repository/prescriptions_repository.h"

#include <exception>
#include <optional>
#include <utility>

#include "kinlo_api/api_client_error.h"
#include "kinlo_api/resources/prescriptions_resource.h"

namespace kinlo::prescriptions_repository {

namespace {

using Api = std::shared_ptr<const KinloApi>;

Task<PrescribedExercise> fetchExercise(Api api, std::int64_t id) {
    try {
        const PrescriptionsResource resource(*api);
        auto request = resource.getPrescribedExercise(id);
        std::optional<PrescribedExercise> exercise = co_await std::move(request);
        if (!exercise) throw GetPrescribedExerciseFailure{};
        co_return std::move(*exercise);
    } catch (const ApiClientError&) {
        std::throw_with_nested(GetPrescribedExerciseFailure{});
    }
}

Task<std::vector<BodySegmentExercise>> fetchSegments(Api api, std::string userId) {
    try {
        const PrescriptionsResource resource(*api);
        auto request = resource.getBodySegmentExercises(std::move(userId));
        const std::vector<BodySegmentExercise> segments = co_await std::move(request);
        co_return PrescriptionsRepository::withExercises(segments);
    } catch (const ApiClientError&) {
        std::throw_with_nested(GetBodySegmentExercisesFailure{});
    }
}

}  // namespace

Task<PrescribedExercise> PrescriptionsRepository::getPrescribedExercise(std::int64_t id) const {
    return fetchExercise(_apiClient, id);
}

Task<std::vector<BodySegmentExercise>> PrescriptionsRepository::getBodySegmentExercises(std::string userId) const {
    return fetchSegments(_apiClient, std::move(userId));
}

std::vector<BodySegmentExercise> PrescriptionsRepository::withExercises(const std::vector<BodySegmentExercise>& segments) {
    std::vector<BodySegmentExercise> kept;
    for (const BodySegmentExercise& segment : segments) {
        if (segment.prescribedExercises.empty()) continue;
        BodySegmentExercise copy{.bodySegmentId = segment.bodySegmentId,
                                 .status = segment.status,
                                 .label = segment.label,
                                 .prescribedExercises = {}};
        copy.prescribedExercises.reserve(segment.prescribedExercises.size());
        for (const PrescribedExercise& exercise : segment.prescribedExercises) {
            copy.prescribedExercises.push_back(PrescribedExercise{
                .id = exercise.id,
                .name = exercise.name,
                .isBilateral = exercise.isBilateral,
                .recommendedDuration = exercise.recommendedDuration,
                .exerciseVideo = exercise.exerciseVideo,
                .exerciseImage = exercise.exerciseImage,
                .exerciseAudioCue = exercise.exerciseAudioCue,
                .exerciseAudioName = exercise.exerciseAudioName,
                .exerciseCues = exercise.exerciseCues,
            });
        }
        kept.push_back(std::move(copy));
    }
    return kept;
}

}  // namespace kinlo::prescriptions_repository
