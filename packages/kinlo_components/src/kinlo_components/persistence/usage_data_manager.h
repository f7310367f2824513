#pragma once

#include "kinlo_components/persistence/models/usage_data.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// Counts the user's events within one configuration period.
class UsageDataManager final : public Notifier<UsageData> {
public:
    UsageData build(Ref) override { return UsageData{}; }
    void incrementAssessmentsStarted() {
        setState(state().copyWith({.assessmentsStarted = state().assessmentsStarted + 1}));
    }
    void incrementAssessmentsSubmitted() {
        setState(state().copyWith({.assessmentsSubmitted = state().assessmentsSubmitted + 1}));
    }
    void incrementWorkoutsStarted() {
        setState(state().copyWith({.workoutsStarted = state().workoutsStarted + 1}));
    }
    void incrementWorkoutsCompleted() {
        setState(state().copyWith({.workoutsCompleted = state().workoutsCompleted + 1}));
    }
};

extern const NotifierProvider<UsageDataManager> usageDataManagerProvider;

}  // namespace kinlo
