#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kinlo_api/kinlo_api.h"
#include "kinlo_api/models/relief/relief_response.h"
#include "kinlo_runtime/task.h"

namespace kinlo {

// Answers collected in a relief flow: assessment id text to answer text, in the order first given.
using ReliefValues = std::vector<std::pair<std::string, std::string>>;

// The relief endpoint of the backend. The tasks it returns refer neither to it nor to the client.
class ReliefResource {
public:
    explicit ReliefResource(const KinloApi& api) : _api(&api) {}

    // The page after `currentNode`, given every answer so far.
    Task<ReliefResponse> nextPage(std::int64_t reliefId, std::int64_t currentNode, const ReliefValues& values) const;

    // {"current_node": currentNode, "assessment_values": {id: "answer", ...}}, compact.
    static std::string nextPageBody(std::int64_t currentNode, const ReliefValues& values);

private:
    const KinloApi* _api;
};

}  // namespace kinlo
