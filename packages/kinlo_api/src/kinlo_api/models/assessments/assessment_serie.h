#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

// A series of assessments answered and submitted as a whole.
struct AssessmentSerie {
    std::int64_t id = 0;
    std::string name;
    std::int64_t order = 0;
    std::string description;
    std::string thumbnailUrl;

    static AssessmentSerie fromJson(json::Element element);
    nlohmann::ordered_json toJson() const;
    std::string toString() const;

    friend bool operator==(const AssessmentSerie&, const AssessmentSerie&) = default;
};

}  // namespace kinlo
