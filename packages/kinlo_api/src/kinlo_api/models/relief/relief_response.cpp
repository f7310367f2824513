#include "kinlo_api/models/relief/relief_response.h"

#include <array>
#include <string_view>

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"
#include "kinlo_api/models/assessments/object_fields.h"

namespace kinlo {

namespace {
constexpr std::array<std::string_view, 2> kKeys = {"node_id", "page"};
}  // namespace

ReliefResponse ReliefResponse::fromJson(json::Element element) {
    const json::ObjectFields fields(json::requireObject(element, ""), kKeys);
    std::optional<Page> page;
    if (fields.has(1)) {
        try {
            page = Page::fromJson(fields.require(1));
        } catch (const json::JsonError& error) {
            throw json::JsonError(std::string("page: ") + error.what());
        }
    }
    return ReliefResponse{.nodeId = fields.optionalInt(0), .page = page};
}

nlohmann::ordered_json ReliefResponse::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["node_id"] = nodeId ? nlohmann::ordered_json(*nodeId) : nlohmann::ordered_json(nullptr);
    out["page"] = page ? page->toJson() : nlohmann::ordered_json(nullptr);
    return out;
}

std::string ReliefResponse::toString() const {
    return "ReliefResponse(nodeId: " + debug_text::of(nodeId) + ", page: " + (page ? page->toString() : "null") +
           ")";
}

}  // namespace kinlo

std::size_t std::hash<kinlo::ReliefResponse>::operator()(const kinlo::ReliefResponse& r) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, r.nodeId);
    add(seed, r.page);
    return seed;
}
