#include "kinlo_components/persistence/models/usage_data.h"

#include <gtest/gtest.h>

namespace kinlo {
namespace {

TEST(UsageData, FreshRecordEncodesAllZerosInFieldOrder) {
    EXPECT_EQ(UsageData{}.toJson(),
              R"({"assessmentsStarted":0,"assessmentsSubmitted":0,"exercisesViewed":0,"workoutsStarted":0,)"
              R"("workoutsCompleted":0})");
}

TEST(UsageData, CopyWithChangesOnlyTheGivenCounters) {
    UsageData data;
    auto next = data.copyWith({.assessmentsStarted = 1}).copyWith({.assessmentsSubmitted = 1});
    EXPECT_EQ(next.toJson(),
              R"({"assessmentsStarted":1,"assessmentsSubmitted":1,"exercisesViewed":0,"workoutsStarted":0,)"
              R"("workoutsCompleted":0})");
    auto workouts = next.copyWith({.workoutsCompleted = 4, .workoutsStarted = 5});
    EXPECT_EQ(workouts.toMap()["workoutsStarted"], 5);
    EXPECT_EQ(workouts.toMap()["workoutsCompleted"], 4);
    EXPECT_EQ(workouts.assessmentsStarted, 1);
    EXPECT_NE(workouts, next);
    EXPECT_EQ(next, (UsageData{.assessmentsStarted = 1, .assessmentsSubmitted = 1}));
}

TEST(UsageData, DebugTextListsEveryCounter) {
    EXPECT_EQ(
        UsageData{.workoutsStarted = 2}.toString(),
        "UsageData(assessmentsStarted: 0, assessmentsSubmitted: 0, exercisesViewed: 0, workoutsStarted: 2, "
        "workoutsCompleted: 0)");
}

}  // namespace
}  // namespace kinlo
