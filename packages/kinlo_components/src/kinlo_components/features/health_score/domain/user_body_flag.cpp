#include "kinlo_components/features/health_score/domain/user_body_flag.h"

namespace kinlo {

UserBodyFlag UserBodyFlag::fromJson(json::Element value) {
    const json::Object object = json::requireObject(value, "");
    return UserBodyFlag{
        .bodySegmentId = json::requireInt(object, "body_segment_id"),
        .status = json::requireString(object, "status"),
        .label = json::requireString(object, "label"),
    };
}

nlohmann::ordered_json UserBodyFlag::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["body_segment_id"] = bodySegmentId;
    out["status"] = status;
    out["label"] = label;
    return out;
}

std::string UserBodyFlag::toString() const {
    return "UserBodyFlag(bodySegmentId: " + std::to_string(bodySegmentId) +
           ", status: " + nlohmann::ordered_json(status).dump() +
           ", label: " + nlohmann::ordered_json(label).dump() + ")";
}

}  // namespace kinlo
