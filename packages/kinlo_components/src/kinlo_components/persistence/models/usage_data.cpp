#include "kinlo_components/persistence/models/usage_data.h"

namespace kinlo {

nlohmann::ordered_json UsageData::toMap() const {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    map["assessmentsStarted"] = assessmentsStarted;
    map["assessmentsSubmitted"] = assessmentsSubmitted;
    map["exercisesViewed"] = exercisesViewed;
    map["workoutsStarted"] = workoutsStarted;
    map["workoutsCompleted"] = workoutsCompleted;
    return map;
}

std::string UsageData::toJson() const {
    return toMap().dump();
}

UsageData UsageData::copyWith(const UsageDataChanges& changes) const {
    UsageData copy = *this;
    copy.assessmentsStarted = changes.assessmentsStarted.value_or(assessmentsStarted);
    copy.assessmentsSubmitted = changes.assessmentsSubmitted.value_or(assessmentsSubmitted);
    copy.workoutsCompleted = changes.workoutsCompleted.value_or(workoutsCompleted);
    copy.workoutsStarted = changes.workoutsStarted.value_or(workoutsStarted);
    return copy;
}

std::string UsageData::toString() const {
    return "UsageData(assessmentsStarted: " + std::to_string(assessmentsStarted) +
           ", assessmentsSubmitted: " + std::to_string(assessmentsSubmitted) +
           ", exercisesViewed: " + std::to_string(exercisesViewed) +
           ", workoutsStarted: " + std::to_string(workoutsStarted) +
           ", workoutsCompleted: " + std::to_string(workoutsCompleted) + ")";
}

}  // namespace kinlo
