#include "kinlo_runtime/countdown_timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kinlo_runtime/manual_scheduler.h"

namespace kinlo {
namespace {

// What the countdown reported: the remaining seconds, and when (ms since the test began).
struct Report {
    std::int64_t remaining;
    long atMs;
    bool operator==(const Report&) const = default;
};

void PrintTo(const Report& r, std::ostream* os) { *os << r.remaining << "@" << r.atMs; }

enum class Op { start, stop, reset, advance, stall };
struct Step {
    Op op;
    int ms = 0;
};
Step start() { return {Op::start}; }
Step stop() { return {Op::stop}; }
Step reset() { return {Op::reset}; }
// The loop runs each timer at its deadline.
Step advance(int ms) { return {Op::advance, ms}; }
// The UI thread was busy for `ms`, then runs what is due.
Step stall(int ms) { return {Op::stall, ms}; }

struct CountdownCase {
    const char* name;
    std::int64_t preset;
    std::vector<Step> steps;
    std::vector<Report> reports;
    int ends;
    std::int64_t remainingAfter;
    CountdownOptions options = {};
};

constexpr CountdownOptions roundedDown{.rounding = CountdownRounding::down};
constexpr CountdownOptions roundedDownReportingReset{.rounding = CountdownRounding::down, .reportOnReset = true};

void PrintTo(const CountdownCase& c, std::ostream* os) { *os << c.name; }

class CountdownTimerTable : public ::testing::TestWithParam<CountdownCase> {};

TEST_P(CountdownTimerTable, Reports) {
    const CountdownCase& c = GetParam();
    ManualScheduler scheduler;
    const TimePoint origin = scheduler.now();
    std::vector<Report> reports;
    int ends = 0;
    CountdownTimer countdown(
        scheduler, c.preset,
        [&](std::int64_t remaining) {
            reports.push_back({remaining, static_cast<long>(std::chrono::duration_cast<Milliseconds>(
                                              scheduler.now() - origin)
                                              .count())});
        },
        [&] { ++ends; }, c.options);
    for (const Step& step : c.steps) {
        switch (step.op) {
            case Op::start: countdown.start(); break;
            case Op::stop: countdown.stop(); break;
            case Op::reset: countdown.reset(); break;
            case Op::advance: scheduler.advance(Milliseconds(step.ms)); break;
            case Op::stall:
                scheduler.jump(Milliseconds(step.ms));
                scheduler.runPending();
                break;
        }
    }
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(ends, c.ends);
    EXPECT_EQ(countdown.finished(), c.ends > 0) << "finished once it has ended, and not before";
    EXPECT_EQ(countdown.remainingSeconds(), c.remainingAfter);
}

const CountdownCase countdownCases[] = {
    {"counts each second down to zero then ends once", 3, {start(), advance(5000)},
     {{2, 1000}, {1, 2000}, {0, 3000}}, 1, 0},
    {"a stall across several seconds reports every crossed second in order", 5,
     {start(), advance(1000), stall(3500), advance(1000)},
     {{4, 1000}, {3, 4500}, {2, 4500}, {1, 4500}, {0, 5000}}, 1, 0},
    {"a late report does not move the next second", 5, {start(), stall(1700), advance(300)},
     {{4, 1700}, {3, 2000}}, 0, 3},
    {"a stall past the end reports what was left, then ends once", 3, {start(), stall(10'000), advance(5000)},
     {{2, 10'000}, {1, 10'000}, {0, 10'000}}, 1, 0},
    {"stop keeps the milliseconds left and start resumes from them", 5,
     {start(), advance(1500), stop(), advance(10'000), start(), advance(500), advance(3000)},
     {{4, 1000}, {3, 12'000}, {2, 13'000}, {1, 14'000}, {0, 15'000}}, 1, 0},
    {"reset goes back to the preset without a report", 3,
     {start(), advance(1500), reset(), advance(5000), start(), advance(3000)},
     {{2, 1000}, {2, 7500}, {1, 8500}, {0, 9500}}, 1, 0},
    {"reset while stopped, then nothing runs until start", 3, {start(), advance(1000), stop(), reset(), advance(9000)},
     {{2, 1000}}, 0, 3},
    {"start after the end does nothing until reset", 1, {start(), advance(1000), start(), advance(5000)},
     {{0, 1000}}, 1, 0},
    {"a second start while running changes nothing", 2, {start(), advance(500), start(), advance(2000)},
     {{1, 1000}, {0, 2000}}, 1, 0},
    {"a zero preset does not end inside start", 0, {start()}, {}, 0, 0},
    {"a zero preset ends in the next turn", 0, {start(), advance(0)}, {}, 1, 0},
    {"never started, never reports", 4, {advance(10'000)}, {}, 0, 4},
    {"rounded down, each second shows as soon as less is left and 0 comes a second before the end", 5,
     {start(), advance(4999)}, {{4, 1}, {3, 1001}, {2, 2001}, {1, 3001}, {0, 4001}}, 0, 0, roundedDown},
    {"rounded down, the end comes when no time is left", 2, {start(), advance(1999), advance(1), advance(5000)},
     {{1, 1}, {0, 1001}}, 1, 0, roundedDown},
    {"rounded down, a stall reports every crossed second in order", 5, {start(), stall(3500), advance(2000)},
     {{4, 3500}, {3, 3500}, {2, 3500}, {1, 3500}, {0, 4001}}, 1, 0, roundedDown},
    {"rounded down, a stall past the end reports what was left, then ends once", 3, {start(), stall(10'000)},
     {{2, 10'000}, {1, 10'000}, {0, 10'000}}, 1, 0, roundedDown},
    {"rounded down, stop and start resume to the millisecond", 3,
     {start(), advance(1500), stop(), advance(10'000), start(), advance(3000)},
     {{2, 1}, {1, 1001}, {0, 12'001}}, 1, 0, roundedDown},
    {"reset reports the preset once, in a later turn, before the next run's seconds", 3,
     {start(), advance(1500), reset(), start(), advance(3000)},
     {{2, 1}, {1, 1001}, {3, 1500}, {2, 1501}, {1, 2501}, {0, 3501}}, 1, 0, roundedDownReportingReset},
    {"reset while stopped reports the preset and nothing more", 4, {start(), advance(10), stop(), reset(), advance(9000)},
     {{3, 1}, {4, 10}}, 0, 4, roundedDownReportingReset},
    {"a zero preset rounded down ends in the next turn", 0, {start(), advance(0)}, {}, 1, 0, roundedDown},
    {"a preset past 32 bits counts down from itself", 4294967326, {start(), advance(2000)},
     {{4294967325, 1000}, {4294967324, 2000}}, 0, 4294967324},
    {"a preset of 2^31 seconds does not end at once", 2147483648, {start(), advance(0), advance(1000)},
     {{2147483647, 1000}}, 0, 2147483647},
};

INSTANTIATE_TEST_SUITE_P(Countdown, CountdownTimerTable, ::testing::ValuesIn(countdownCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST(CountdownTimer, StoppedFromATickDuringAStallReportsNoFurther) {
    ManualScheduler scheduler;
    std::vector<int> reports;
    std::unique_ptr<CountdownTimer> countdown;
    countdown = std::make_unique<CountdownTimer>(
        scheduler, 5,
        [&](std::int64_t remaining) {
            reports.push_back(remaining);
            if (remaining == 3) countdown->stop();
        },
        nullptr);
    countdown->start();
    scheduler.jump(Milliseconds(4500));
    scheduler.runPending();
    EXPECT_EQ(reports, (std::vector<int>{4, 3}));
    EXPECT_FALSE(countdown->running());
    scheduler.advance(Milliseconds(10'000));
    EXPECT_EQ(reports, (std::vector<int>{4, 3}));
}

// The catch-up after a stall past the end is still a run: a stop from one of its ticks holds.
TEST(CountdownTimer, StoppedFromATickOfAStallPastTheEndReportsNoFurtherAndDoesNotEnd) {
    ManualScheduler scheduler;
    std::vector<int> reports;
    int ends = 0;
    std::unique_ptr<CountdownTimer> countdown;
    countdown = std::make_unique<CountdownTimer>(
        scheduler, 5,
        [&](std::int64_t remaining) {
            reports.push_back(remaining);
            if (remaining == 3) countdown->stop();
        },
        [&] { ++ends; });
    countdown->start();
    scheduler.jump(Milliseconds(60'000));
    scheduler.runPending();
    EXPECT_EQ(reports, (std::vector<int>{4, 3}));
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(countdown->running());
    EXPECT_FALSE(countdown->finished());
    EXPECT_EQ(countdown->remainingSeconds(), 3);
    // Resumed, it goes on from the second it was stopped at, a full second each.
    countdown->start();
    scheduler.advance(Milliseconds(999));
    EXPECT_EQ(reports, (std::vector<int>{4, 3}));
    scheduler.advance(Milliseconds(1));
    EXPECT_EQ(reports, (std::vector<int>{4, 3, 2}));
    scheduler.advance(Milliseconds(2000));
    EXPECT_EQ(reports, (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_EQ(ends, 1);
}

TEST(CountdownTimer, DestroyedByItsOwnCallbacks) {
    ManualScheduler scheduler;
    std::vector<int> reports;
    std::unique_ptr<CountdownTimer> countdown;
    countdown = std::make_unique<CountdownTimer>(
        scheduler, 3,
        [&](std::int64_t remaining) {
            reports.push_back(remaining);
            if (remaining == 1) countdown.reset();
        },
        nullptr);
    countdown->start();
    scheduler.jump(Milliseconds(5000));
    scheduler.runPending();
    EXPECT_EQ(reports, (std::vector<int>{2, 1}));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(CountdownTimer, NegativePresetIsRefused) {
    ManualScheduler scheduler;
    EXPECT_THROW(CountdownTimer(scheduler, -1, nullptr, nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace kinlo
