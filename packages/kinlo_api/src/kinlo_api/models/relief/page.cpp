#include "kinlo_api/models/relief/page.h"

#include <array>

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"
#include "kinlo_api/models/assessments/object_fields.h"

namespace kinlo {

namespace {

struct TypeName {
    PageType type;
    std::string_view json;
    std::string_view name;
};

constexpr std::array<TypeName, 3> kTypes{{
    {PageType::assessment, "Assessment", "assessment"},
    {PageType::prescription, "Prescription", "prescription"},
    {PageType::infographic, "Infographic", "infographic"},
}};

const TypeName& entryOf(PageType type) { return kTypes[static_cast<std::size_t>(type)]; }

constexpr std::array<std::string_view, 2> kKeys = {"type", "id"};

}  // namespace

PageType pageTypeFromJson(std::string_view text) {
    for (const TypeName& entry : kTypes) {
        if (entry.json == text) return entry.type;
    }
    throw json::JsonError("type: unknown page type " + std::string(text));
}

std::string pageTypeToJson(PageType type) { return std::string(entryOf(type).json); }

std::string toString(PageType type) { return "PageType." + std::string(entryOf(type).name); }

Page Page::fromJson(json::Element element) {
    const json::ObjectFields fields(json::requireObject(element, ""), kKeys);
    return Page{
        .type = pageTypeFromJson(fields.requireString(0)),
        .id = fields.requireInt(1),
    };
}

nlohmann::ordered_json Page::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["type"] = pageTypeToJson(type);
    out["id"] = id;
    return out;
}

std::string Page::toString() const {
    return "Page(type: " + kinlo::toString(type) + ", id: " + debug_text::of(id) + ")";
}

}  // namespace kinlo

std::size_t std::hash<kinlo::Page>::operator()(const kinlo::Page& page) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, page.type);
    add(seed, page.id);
    return seed;
}
