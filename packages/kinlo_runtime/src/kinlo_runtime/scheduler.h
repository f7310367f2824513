#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "kinlo_runtime/task.h"

namespace kinlo {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Milliseconds = std::chrono::milliseconds;

// The UI thread's event loop as the core sees it: every callback runs on that one thread.
class Scheduler {
public:
    using TimerId = std::uint64_t;

    virtual ~Scheduler() = default;
    // Runs `fn` in a later turn of the loop, after the current one.
    virtual void post(std::function<void()> fn) = 0;
    virtual TimerId postDelayed(Milliseconds delay, std::function<void()> fn) = 0;
    // Cancelling an unknown or already-run timer does nothing.
    virtual void cancel(TimerId id) = 0;
    // Monotonic time; timers keep time from deadlines on this clock.
    virtual TimePoint now() const = 0;
};

// Awaitable pause on a scheduler.
inline Task<void> delay(Scheduler& scheduler, Milliseconds duration) {
    // Named, not a temporary inside co_await: GCC 12 destroys such temporaries twice
    // (https://gcc.gnu.org/bugzilla/show_bug.cgi?id=105406).
    Callback<bool> elapsed([&scheduler, duration](auto resolve, auto) {
        scheduler.postDelayed(duration, [resolve] { resolve(true); });
    });
    co_await elapsed;
}

}  // namespace kinlo
