#include "kinlo_api/resources/relief_resource.h"

#include <nlohmann/json.hpp>

#include "kinlo_api/api_resource.h"

namespace kinlo {

Task<ReliefResponse> ReliefResource::nextPage(std::int64_t reliefId, std::int64_t currentNode,
                                              const ReliefValues& values) const {
    // The label names the path's pattern, not the id.
    return fetchRecord<ReliefResponse>(
        "POST /api/v1/relief/:reliefId/next_page",
        _api->post("/api/v1/relief/" + std::to_string(reliefId) + "/next_page", nextPageBody(currentNode, values)),
        ReliefResponse::fromJson);
}

std::string ReliefResource::nextPageBody(std::int64_t currentNode, const ReliefValues& values) {
    nlohmann::ordered_json answers = nlohmann::ordered_json::object();
    for (const auto& [key, value] : values) answers[key] = value;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["current_node"] = currentNode;
    body["assessment_values"] = std::move(answers);
    // Answers are the user's texts: invalid UTF-8 is replaced, never thrown on.
    return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kinlo
