#include "kinlo_components/features/workout/domain/equipment.h"

#include <array>
#include <string_view>

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"
#include "kinlo_api/models/assessments/object_fields.h"

namespace kinlo {

namespace {
constexpr std::array<std::string_view, 2> kKeys = {"id", "label"};
}  // namespace

Equipment Equipment::fromJson(json::Element element) {
    const json::ObjectFields fields(json::requireObject(element, ""), kKeys);
    return Equipment{
        .id = fields.requireInt(0),
        .label = fields.requireString(1),
    };
}

nlohmann::ordered_json Equipment::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id;
    out["label"] = label;
    return out;
}

Equipment Equipment::copyWith(const EquipmentChanges& changes) const {
    return Equipment{
        .id = changes.id.value_or(id),
        .label = changes.label.value_or(label),
    };
}

std::string Equipment::toString() const {
    using debug_text::of;
    return "Equipment(id: " + of(id) + ", label: " + of(label) + ")";
}

}  // namespace kinlo

std::size_t std::hash<kinlo::Equipment>::operator()(const kinlo::Equipment& value) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, value.id);
    add(seed, value.label);
    return seed;
}
