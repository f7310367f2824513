#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

// One body segment of the user with its traffic-light status ("RED", "GREEN", "YELLOW").
struct UserBodyFlag {
    std::int64_t bodySegmentId = 0;
    std::string status;
    std::string label;

    // All three members are required; throws json::JsonError naming the member that is wrong.
    static UserBodyFlag fromJson(json::Element value);
    // The same three keys, in the order they are read.
    nlohmann::ordered_json toJson() const;
    std::string toString() const;

    friend bool operator==(const UserBodyFlag&, const UserBodyFlag&) = default;
};

}  // namespace kinlo
