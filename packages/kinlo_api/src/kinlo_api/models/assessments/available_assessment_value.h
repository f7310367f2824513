#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

// One value an answer may take; `value` is what is submitted, `description` what is shown.
struct AvailableAssessmentValue {
    std::int64_t id = 0;
    std::string description;
    std::int64_t assessmentId = 0;
    std::string value;
    std::string assessmentValueImage;

    static AvailableAssessmentValue fromJson(json::Element element);
    // Fails where fromJson fails, keeping nothing.
    static void check(json::Element element);
    nlohmann::ordered_json toJson() const;
    std::string toString() const;

    friend bool operator==(const AvailableAssessmentValue&, const AvailableAssessmentValue&) = default;
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::AvailableAssessmentValue> {
    std::size_t operator()(const kinlo::AvailableAssessmentValue& value) const noexcept;
};
