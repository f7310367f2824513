#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

struct EquipmentChanges;

// A piece of equipment.
struct Equipment {
    std::int64_t id = 0;
    std::string label;

    // Throws json::JsonError naming the member (and element) that does not fit.
    static Equipment fromJson(json::Element element);
    // Every key, in the order of the fields.
    nlohmann::ordered_json toJson() const;
    Equipment copyWith(const EquipmentChanges& changes) const;
    std::string toString() const;

    friend bool operator==(const Equipment&, const Equipment&) = default;
};

// Fields to replace in copyWith; unset members keep their value.
struct EquipmentChanges {
    std::optional<std::int64_t> id{};
    std::optional<std::string> label{};
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::Equipment> {
    std::size_t operator()(const kinlo::Equipment& value) const noexcept;
};
