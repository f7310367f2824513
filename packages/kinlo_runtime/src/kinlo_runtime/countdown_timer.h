#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "kinlo_runtime/scheduler.h"

namespace kinlo {

// A countdown of whole seconds on a scheduler, the base of every on-screen countdown.
//
// Time is kept from a monotonic deadline, never by counting ticks, so a busy UI thread makes it
// report late but never drift. `onTick(remaining)` is called once for each whole second crossed,
// in order (a thread that was late by three seconds gets three calls at once), down to 0; then
// `onEnd` runs, once per run down to zero. Callbacks run in later turns of the loop, never inside
// start/stop/reset, and may call start/stop/reset or destroy the countdown.
class CountdownTimer {
public:
    using OnTick = std::function<void(int remainingSeconds)>;
    using OnEnd = std::function<void()>;

    CountdownTimer(Scheduler& scheduler, int presetSeconds, OnTick onTick, OnEnd onEnd);
    CountdownTimer(const CountdownTimer&) = delete;
    CountdownTimer& operator=(const CountdownTimer&) = delete;

    // Runs from what remains (the preset at first). Does nothing while running or once finished.
    void start();
    // Pauses, keeping the time that remains to the millisecond.
    void stop();
    // Stops and goes back to the preset (or to a new one); nothing is reported.
    void reset();
    void reset(int presetSeconds);

    int presetSeconds() const { return _presetSeconds; }
    // Whole seconds left, rounded up: 5 until a full second has passed, then 4, ...
    int remainingSeconds() const { return _reported; }
    bool running() const { return _running; }
    // Reached zero; stays so until reset.
    bool finished() const { return _ended; }

private:
    Milliseconds remainingNow() const;
    void scheduleNext();
    void fire();

    Scheduler& _scheduler;
    int _presetSeconds;
    OnTick _onTick;
    OnEnd _onEnd;
    // While running, the deadline of zero; while stopped, what remains.
    TimePoint _deadline{};
    Milliseconds _remaining;
    bool _running = false;
    bool _ended = false;
    int _reported;
    // Changes at every start, stop and reset: a callback that changed the state ends a delivery.
    std::uint64_t _epoch = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    Timer _timer;
};

}  // namespace kinlo
