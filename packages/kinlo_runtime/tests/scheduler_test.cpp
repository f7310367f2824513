/*
 * Drives timers by moving a ManualScheduler's clock by hand, so deadlines are checked without real
 * waiting. The Timer handle controls the pending callback: cancelling, overwriting or destroying
 * the handle keeps the callback from running, and the handle may still be used after its scheduler
 * is gone.
 */
#include "kinlo_runtime/scheduler.h"

#include <gtest/gtest.h>

#include <vector>

#include "kinlo_runtime/manual_scheduler.h"

namespace kinlo {
namespace {

TEST(Timer, FiresOnceAtItsDeadlineUnlessDroppedOrCancelled) {
    ManualScheduler s;
    std::vector<int> fired;
    Timer kept = s.startTimer(Milliseconds(100), [&] { fired.push_back(1); });
    Timer cancelled = s.startTimer(Milliseconds(100), [&] { fired.push_back(2); });
    { Timer dropped = s.startTimer(Milliseconds(100), [&] { fired.push_back(3); }); }
    cancelled.cancel();
    cancelled.cancel();
    EXPECT_TRUE(kept.pending());
    EXPECT_FALSE(cancelled.pending());
    // 99 ms stops one short of the 100 ms deadline and the next step reaches it exactly, so a
    // timer must fire at its deadline, not only past it.
    s.advance(Milliseconds(99));
    EXPECT_TRUE(fired.empty());
    s.advance(Milliseconds(1));
    EXPECT_EQ(fired, std::vector<int>{1});
    EXPECT_FALSE(kept.pending());
    EXPECT_EQ(s.pendingCount(), 0u);
}

TEST(Timer, ReplacingATimerCancelsTheOldOne) {
    ManualScheduler s;
    std::vector<int> fired;
    Timer timer = s.startTimer(Milliseconds(10), [&] { fired.push_back(1); });
    timer = s.startTimer(Milliseconds(20), [&] { fired.push_back(2); });
    s.advance(Milliseconds(100));
    EXPECT_EQ(fired, std::vector<int>{2});
}

TEST(Timer, MayOutliveItsScheduler) {
    Timer timer;
    {
        ManualScheduler s;
        timer = s.startTimer(Milliseconds(10), [] {});
    }
    EXPECT_FALSE(timer.pending());
    timer.cancel();
}

}  // namespace
}  // namespace kinlo
