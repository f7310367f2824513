#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "kinlo_runtime/scheduler.h"

namespace kinlo {

// How a countdown turns the milliseconds left into whole seconds.
enum class CountdownRounding {
    // 5 until a full second of a 5-second countdown has passed; 0 comes with the end.
    up,
    // 4 as soon as less than 5,000 ms are left; 0 comes a second before the end.
    down,
};

struct CountdownOptions {
    CountdownRounding rounding = CountdownRounding::up;
    // Whether reset reports the preset once (in a later turn).
    bool reportOnReset = false;
};

// A countdown of whole seconds on a scheduler, the base of every on-screen countdown.
//
// Time is kept from a monotonic deadline, never by counting ticks, so a busy UI thread makes it
// report late but never drift. `onTick(remaining)` is called once for each whole second crossed,
// in order (a thread that was late by three seconds gets three calls at once), down to 0; then
// `onEnd` runs when no time is left, once per run down to zero. Callbacks run in later turns of
// the loop, never inside start/stop/reset, and may call start/stop/reset or destroy the countdown.
// A stop from inside a tick takes effect at the moment that second was due, so a thread that
// catches up after a stall does not lose the time it was late by.
class CountdownTimer {
public:
    using OnTick = std::function<void(std::int64_t remainingSeconds)>;
    // The longest preset the clock can count down (about 250 years); a longer one is held at it.
    static constexpr std::int64_t kLongestPresetSeconds = 8'000'000'000;
    using OnEnd = std::function<void()>;

    CountdownTimer(Scheduler& scheduler, std::int64_t presetSeconds, OnTick onTick, OnEnd onEnd,
                   CountdownOptions options = {});
    CountdownTimer(const CountdownTimer&) = delete;
    CountdownTimer& operator=(const CountdownTimer&) = delete;

    // Runs from what remains (the preset at first). Does nothing while running or once finished.
    void start();
    // Pauses, keeping the time that remains to the millisecond.
    void stop();
    // Stops and goes back to the preset (or to a new one); reported only with reportOnReset.
    void reset();
    void reset(std::int64_t presetSeconds);

    std::int64_t presetSeconds() const { return _presetSeconds; }
    // Whole seconds left, rounded as the options say: the last value reported.
    std::int64_t remainingSeconds() const { return _reported; }
    CountdownRounding rounding() const { return _options.rounding; }
    bool running() const { return _running; }
    // Reached zero; stays so until reset.
    bool finished() const { return _ended; }

private:
    Milliseconds remainingNow() const;
    std::int64_t wholeSeconds(Milliseconds left) const;
    // What remains at the moment `seconds` is first reported.
    Milliseconds remainingWhenReported(std::int64_t seconds) const;
    void scheduleNext();
    void fire();
    void deliverResetReport();

    Scheduler& _scheduler;
    std::int64_t _presetSeconds;
    OnTick _onTick;
    OnEnd _onEnd;
    CountdownOptions _options;
    // While running, the deadline of zero; while stopped, what remains.
    TimePoint _deadline{};
    Milliseconds _remaining;
    bool _running = false;
    bool _ended = false;
    std::int64_t _reported;
    // Inside a tick of the current run: a stop then keeps the time at which that tick was due.
    bool _inTick = false;
    // Changes at every start, stop and reset: a callback that changed the state ends a delivery.
    std::uint64_t _epoch = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    Timer _timer;
    Timer _resetReport;
};

}  // namespace kinlo
