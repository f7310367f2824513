#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

// What a node of a relief flow shows.
enum class PageType { assessment, prescription, infographic };

// "Assessment", "Prescription", "Infographic" exactly; anything else throws json::JsonError.
PageType pageTypeFromJson(std::string_view text);
std::string pageTypeToJson(PageType type);
// "PageType.assessment", ...
std::string toString(PageType type);

// One page of a relief flow: the assessment or the prescribed exercise `id` names.
struct Page {
    PageType type = PageType::assessment;
    std::int64_t id = 0;

    static Page fromJson(json::Element element);
    nlohmann::ordered_json toJson() const;
    std::string toString() const;

    friend bool operator==(const Page&, const Page&) = default;
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::Page> {
    std::size_t operator()(const kinlo::Page& page) const noexcept;
};
