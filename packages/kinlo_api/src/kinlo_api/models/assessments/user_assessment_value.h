#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

// One answer the user has stored; the module reads only `assessmentId` from it.
struct UserAssessmentValue {
    std::int64_t id = 0;
    std::string userId;
    std::int64_t kinloUserId = 0;
    std::int64_t partnerId = 0;
    std::int64_t assessmentId = 0;
    std::optional<std::string> value;
    std::optional<std::string> leftValue;
    std::optional<std::string> rightValue;

    static UserAssessmentValue fromJson(json::Element element);
    nlohmann::ordered_json toJson() const;
    std::string toString() const;

    friend bool operator==(const UserAssessmentValue&, const UserAssessmentValue&) = default;
};

}  // namespace kinlo
