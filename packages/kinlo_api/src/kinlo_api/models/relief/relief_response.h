#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kinlo_api/models/relief/page.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

// The answer to one step of a relief flow: the node reached and what it shows. A null node means
// the flow is finished.
struct ReliefResponse {
    std::optional<std::int64_t> nodeId;
    std::optional<Page> page;

    static ReliefResponse fromJson(json::Element element);
    nlohmann::ordered_json toJson() const;
    std::string toString() const;

    friend bool operator==(const ReliefResponse&, const ReliefResponse&) = default;
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::ReliefResponse> {
    std::size_t operator()(const kinlo::ReliefResponse& response) const noexcept;
};
