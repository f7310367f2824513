#pragma once

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

#include "kinlo_runtime/task.h"

namespace kinlo {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Milliseconds = std::chrono::milliseconds;

class Scheduler;

// A started one-shot timer. Dropping or cancelling it before it fires means it never fires; it
// may outlive its scheduler (it then does nothing).
class [[nodiscard]] Timer {
public:
    Timer() = default;
    Timer(Timer&& other) noexcept = default;
    Timer& operator=(Timer&& other) noexcept {
        if (this != &other) {
            cancel();
            _scheduler = std::move(other._scheduler);
            _fired = std::move(other._fired);
            _id = other._id;
        }
        return *this;
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { cancel(); }

    void cancel();
    // Started, and neither fired nor cancelled yet.
    bool pending() const { return _fired && !*_fired && !_scheduler.expired(); }

private:
    friend class Scheduler;
    Timer(std::weak_ptr<Scheduler* const> scheduler, std::uint64_t id, std::shared_ptr<bool> fired)
        : _scheduler(std::move(scheduler)), _fired(std::move(fired)), _id(id) {}

    std::weak_ptr<Scheduler* const> _scheduler;
    std::shared_ptr<bool> _fired;
    std::uint64_t _id = 0;
};

// The UI thread's event loop as the core sees it: every callback runs on that one thread.
class Scheduler {
public:
    using TimerId = std::uint64_t;

    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    virtual ~Scheduler() = default;

    // Runs `fn` in a later turn of the loop, after the current one.
    virtual void post(std::function<void()> fn) = 0;
    // Runs `fn` once, `delay` from now, unless the returned timer is dropped or cancelled first.
    Timer startTimer(Milliseconds delay, std::function<void()> fn);
    // The raw form under startTimer. Cancelling an unknown or already-run timer does nothing.
    virtual TimerId postDelayed(Milliseconds delay, std::function<void()> fn) = 0;
    virtual void cancel(TimerId id) = 0;
    // Monotonic time; timers keep time from deadlines on this clock.
    virtual TimePoint now() const = 0;

protected:
    // Called first by a scheduler's destructor: timers dropped while it tears down its queue
    // must not call back into it.
    void detachTimers() { _self.reset(); }

private:
    std::shared_ptr<Scheduler* const> _self = std::make_shared<Scheduler* const>(this);
};

// Suspends until `duration` has passed on `scheduler`. The timer belongs to the awaiting frame:
// a frame destroyed while it waits cancels it, so nothing resumes a frame that is gone.
class DelayAwaiter {
public:
    DelayAwaiter(Scheduler& scheduler, Milliseconds duration) : _scheduler(scheduler), _duration(duration) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        _timer = _scheduler.startTimer(_duration, [awaiting] { awaiting.resume(); });
    }
    void await_resume() const noexcept {}

private:
    Scheduler& _scheduler;
    Milliseconds _duration;
    Timer _timer;
};

// Awaitable pause on a scheduler.
inline Task<void> delay(Scheduler& scheduler, Milliseconds duration) {
    // Named, not a temporary inside co_await: GCC 12 destroys such temporaries twice
    // (https://gcc.gnu.org/bugzilla/show_bug.cgi?id=105406).
    DelayAwaiter elapsed(scheduler, duration);
    co_await elapsed;
}

}  // namespace kinlo
