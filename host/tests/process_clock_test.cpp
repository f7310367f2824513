#include "process_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kinlo::host {
namespace {

TEST(StartTimeTicks, ReadsField22EvenWhenTheCommandNameHoldsSpacesAndParentheses) {
    const std::string fields = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 424242 19 20";
    EXPECT_EQ(startTimeTicks("123 (kinlo-host)" + fields), 424242u);
    EXPECT_EQ(startTimeTicks("123 (a b) (c))" + fields), 424242u);
}

TEST(StartTimeTicks, RejectsTruncatedOrMalformedLines) {
    EXPECT_EQ(startTimeTicks(""), std::nullopt);
    EXPECT_EQ(startTimeTicks("123 kinlo S 1 2"), std::nullopt);
    EXPECT_EQ(startTimeTicks("123 (k) S 1 2 3"), std::nullopt);
    EXPECT_EQ(startTimeTicks("123 (k) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 12x 19"), std::nullopt);
}

TEST(MillisecondsSinceProcessStart, UsesTheLaunchTimeWhenGivenElseTheKernelStartTime) {
    unsetenv(kLaunchTimeVariable);
    const double sinceStart = millisecondsSinceProcessStart();
    EXPECT_GE(sinceStart, 0);
    EXPECT_LT(sinceStart, 10 * 60 * 1000.0);

    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long fiveSecondsAgo = (now.tv_sec - 5) * 1000000000LL + now.tv_nsec;
    setenv(kLaunchTimeVariable, std::to_string(fiveSecondsAgo).c_str(), 1);
    EXPECT_NEAR(millisecondsSinceProcessStart(), 5000.0, 1000.0);
    unsetenv(kLaunchTimeVariable);
}

}  // namespace
}  // namespace kinlo::host
