#include "kinlo_api/resources/prescriptions_resource.h"

#include <utility>

#include "kinlo_api/api_resource.h"

namespace kinlo {

namespace {

std::vector<BodySegmentExercise> decodeSegments(json::Element result) {
    return json::decodeArray(json::requireArray(result, "result"), "result", BodySegmentExercise::fromJson);
}

}  // namespace

Task<std::optional<PrescribedExercise>> PrescriptionsResource::getPrescribedExercise(std::int64_t id) const {
    const std::string path = "/api/v1/partner_exercises/" + std::to_string(id);
    return fetchOptionalRecord<PrescribedExercise>("GET " + path, _api->get(path), PrescribedExercise::fromJson);
}

Task<std::vector<BodySegmentExercise>> PrescriptionsResource::getBodySegmentExercises(std::string userId) const {
    // The label leaves out "/api/v1", unlike the request.
    return fetchRecord<std::vector<BodySegmentExercise>>(
        "GET /body_segments/body_segment_exercises",
        _api->get("/api/v1/body_segments/body_segment_exercises",
                  QueryParameters{{"user_id", std::move(userId)}, {"exclude_all_equipment", "true"}}),
        decodeSegments);
}

}  // namespace kinlo
