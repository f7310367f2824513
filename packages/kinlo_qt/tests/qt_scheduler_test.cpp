#include "kinlo_qt/qt_scheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "event_loop.h"

namespace kinlo {
namespace {

class QtSchedulerTest : public ::testing::Test {
protected:
    QtSchedulerTest() { testApplication(); }
    QtScheduler _scheduler;
};

TEST_F(QtSchedulerTest, PostRunsLaterInOrder) {
    std::vector<int> ran;
    _scheduler.post([&] { ran.push_back(1); });
    _scheduler.post([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty());
    runEventLoopUntil([&] { return ran.size() == 2; });
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(QtSchedulerTest, DelayedRunsNoEarlierThanItsDeadline) {
    const TimePoint start = _scheduler.now();
    std::optional<TimePoint> ranAt;
    _scheduler.postDelayed(Milliseconds(30), [&] { ranAt = _scheduler.now(); });
    runEventLoopUntil([&] { return ranAt.has_value(); });
    EXPECT_GE(*ranAt - start, Milliseconds(30));
}

TEST_F(QtSchedulerTest, CancelledTimerNeverRuns) {
    bool cancelledRan = false;
    bool laterRan = false;
    const auto id = _scheduler.postDelayed(Milliseconds(1), [&] { cancelledRan = true; });
    _scheduler.postDelayed(Milliseconds(20), [&] { laterRan = true; });
    _scheduler.cancel(id);
    _scheduler.cancel(id);
    _scheduler.cancel(12345);
    runEventLoopUntil([&] { return laterRan; });
    EXPECT_FALSE(cancelledRan);
}

TEST_F(QtSchedulerTest, DroppedTimerHandleNeverFires) {
    bool droppedRan = false;
    bool keptRan = false;
    { Timer dropped = _scheduler.startTimer(Milliseconds(1), [&] { droppedRan = true; }); }
    Timer kept = _scheduler.startTimer(Milliseconds(20), [&] { keptRan = true; });
    runEventLoopUntil([&] { return keptRan; });
    EXPECT_FALSE(droppedRan);
    EXPECT_FALSE(kept.pending());
}

// A fast clock: a 2 s delay passes in a fiftieth of that, and now() agrees that 2 s went by.
TEST(QtSchedulerTimeScaleTest, DelaysShrinkAndTheClockKeepsUp) {
    testApplication();
    QtScheduler scheduler(50);
    const TimePoint start = scheduler.now();
    const auto realStart = Clock::now();
    std::optional<TimePoint> ranAt;
    std::optional<Clock::duration> realElapsed;
    scheduler.postDelayed(Milliseconds(2000), [&] {
        ranAt = scheduler.now();
        realElapsed = Clock::now() - realStart;
    });
    runEventLoopUntil([&] { return ranAt.has_value(); });
    EXPECT_GE(*ranAt - start, Milliseconds(2000));
    EXPECT_LT(*realElapsed, Milliseconds(1000));
}

class QtSchedulerBadTimeScaleTest : public ::testing::TestWithParam<double> {};

TEST_P(QtSchedulerBadTimeScaleTest, IsRefused) { EXPECT_THROW(QtScheduler{GetParam()}, std::invalid_argument); }

INSTANTIATE_TEST_SUITE_P(Scales, QtSchedulerBadTimeScaleTest,
                         ::testing::Values(0.0, -1.0, 0.0009, 1000.5, 1e9, std::nan(""),
                                           std::numeric_limits<double>::infinity()));

TEST(QtSchedulerLifetimeTest, QueuedWorkIsDroppedWithTheScheduler) {
    testApplication();
    bool ran = false;
    auto scheduler = std::make_unique<QtScheduler>();
    scheduler->post([&] { ran = true; });
    scheduler->postDelayed(Milliseconds(0), [&] { ran = true; });
    scheduler.reset();
    QtScheduler probe;
    bool probed = false;
    probe.postDelayed(Milliseconds(5), [&] { probed = true; });
    runEventLoopUntil([&] { return probed; });
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace kinlo
