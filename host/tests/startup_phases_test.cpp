#include "startup_phases.h"

#include <gtest/gtest.h>

namespace kinlo::host {
namespace {

// A render thread's mark made between two of the UI thread's is reported in that place, and each
// phase lasts from the mark before it (the first from the process's start), in wall time, CPU and
// peak memory.
TEST(StartupPhases, OrdersTheMarksOfEveryThreadByTimeAndTakesEachFromThePreviousOne) {
    const std::vector<startup::Mark> marks{
        {"main", 1010, 4, 9000}, {"engine", 1030, 20, 12000}, {"first_frame", 1050, 41, 15500}, {"scene_graph", 1025, 12, 11000}};
    const auto phases = startupPhases(marks, 1000);
    ASSERT_EQ(phases.size(), 4u);
    const std::vector<std::tuple<std::string, double, double, long>> expected{
        {"main", 10, 4, 9000}, {"scene_graph", 15, 8, 2000}, {"engine", 5, 8, 1000}, {"first_frame", 20, 21, 3500}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(phases[i].name, std::get<0>(expected[i])) << i;
        EXPECT_DOUBLE_EQ(phases[i].wallMs, std::get<1>(expected[i])) << i;
        EXPECT_DOUBLE_EQ(phases[i].cpuMs, std::get<2>(expected[i])) << i;
        EXPECT_EQ(phases[i].peakRssKb, std::get<3>(expected[i])) << i;
    }
}

TEST(StartupPhaseLines, PrintsOneLinePerMarkOfTheProcess) {
    startup::clear();
    startup::mark("main");
    startup::mark("application");
    const std::string lines = startupPhaseLines();
    EXPECT_EQ(lines.find("phase: main wall="), 0u) << lines;
    EXPECT_NE(lines.find("\nphase: application wall="), std::string::npos) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
    startup::clear();
}

}  // namespace
}  // namespace kinlo::host
