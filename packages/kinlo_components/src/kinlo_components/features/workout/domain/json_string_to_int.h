#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

// An integer the backend sends as a number or as text ("exercise_id"), always written back as text.
struct JsonStringToInt {
    // A number is truncated toward zero; a text is read as a decimal integer, 0 when it is not one;
    // anything else (null, a boolean, an object) throws JsonError.
    static std::int64_t fromJson(json::Element value, std::string_view what);
    // 42 -> "42".
    static nlohmann::ordered_json toJson(std::int64_t value);
};

}  // namespace kinlo
