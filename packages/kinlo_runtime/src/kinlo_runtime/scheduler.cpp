#include "kinlo_runtime/scheduler.h"

#include <utility>

namespace kinlo {

void Timer::cancel() {
    if (auto scheduler = _scheduler.lock(); scheduler && _fired && !*_fired) (*scheduler)->cancel(_id);
    _scheduler.reset();
    _fired.reset();
}

Timer Scheduler::startTimer(Milliseconds delay, std::function<void()> fn) {
    auto fired = std::make_shared<bool>(false);
    const TimerId id = postDelayed(delay, [fired, fn = std::move(fn)] {
        *fired = true;
        fn();
    });
    return {_self, id, std::move(fired)};
}

namespace detail {
void postLater(Scheduler& scheduler, std::function<void()> fn) { scheduler.post(std::move(fn)); }
}  // namespace detail

}  // namespace kinlo
