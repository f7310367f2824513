#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kinlo_components/features/workout/domain/read_only_list.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

struct TemplateAttributesChanges;

// The values the backend offers for the session builder's questions. The keys are capitalised on
// the wire, and matched case-sensitively.
struct TemplateAttributes {
    ReadOnlyList<std::string> modality;
    // Minutes.
    ReadOnlyList<std::int64_t> duration;
    ReadOnlyList<std::string> areaOfBody;

    // Throws json::JsonError naming the member (and element) that does not fit.
    static TemplateAttributes fromJson(json::Element element);
    // Every key, in the order of the fields.
    nlohmann::ordered_json toJson() const;
    TemplateAttributes copyWith(const TemplateAttributesChanges& changes) const;
    std::string toString() const;

    friend bool operator==(const TemplateAttributes&, const TemplateAttributes&) = default;
};

// Fields to replace in copyWith; unset members keep their value.
struct TemplateAttributesChanges {
    std::optional<ReadOnlyList<std::string>> modality{};
    std::optional<ReadOnlyList<std::int64_t>> duration{};
    std::optional<ReadOnlyList<std::string>> areaOfBody{};
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::TemplateAttributes> {
    std::size_t operator()(const kinlo::TemplateAttributes& value) const noexcept;
};
