#include "kinlo_runtime/countdown_timer.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace kinlo {

namespace {
constexpr Milliseconds kSecond(1000);

int checkedPreset(int seconds) {
    if (seconds < 0) throw std::invalid_argument("a countdown needs a preset of 0 seconds or more, not " +
                                                 std::to_string(seconds));
    return seconds;
}
}  // namespace

CountdownTimer::CountdownTimer(Scheduler& scheduler, int presetSeconds, OnTick onTick, OnEnd onEnd)
    : _scheduler(scheduler),
      _presetSeconds(checkedPreset(presetSeconds)),
      _onTick(std::move(onTick)),
      _onEnd(std::move(onEnd)),
      _remaining(kSecond * presetSeconds),
      _reported(presetSeconds) {}

void CountdownTimer::start() {
    if (_running || _ended) return;
    ++_epoch;
    _running = true;
    _deadline = _scheduler.now() + _remaining;
    scheduleNext();
}

void CountdownTimer::stop() {
    if (!_running) return;
    ++_epoch;
    _remaining = remainingNow();
    _running = false;
    _timer.cancel();
}

void CountdownTimer::reset() { reset(_presetSeconds); }

void CountdownTimer::reset(int presetSeconds) {
    _presetSeconds = checkedPreset(presetSeconds);
    ++_epoch;
    _running = false;
    _timer.cancel();
    _remaining = kSecond * _presetSeconds;
    _reported = _presetSeconds;
    _ended = false;
}

Milliseconds CountdownTimer::remainingNow() const {
    if (!_running) return _remaining;
    const auto left = std::chrono::duration_cast<Milliseconds>(_deadline - _scheduler.now());
    return std::max(left, Milliseconds(0));
}

void CountdownTimer::scheduleNext() {
    // The next report is due when what remains reaches one second less than the last report.
    const TimePoint due = _deadline - kSecond * std::max(_reported - 1, 0);
    const auto wait = std::chrono::duration_cast<Milliseconds>(due - _scheduler.now());
    _timer = _scheduler.startTimer(std::max(wait, Milliseconds(0)), [this] { fire(); });
}

void CountdownTimer::fire() {
    const Milliseconds left = remainingNow();
    // Rounded up: above 4,000 ms left the countdown still shows 5.
    const int whole = static_cast<int>((left.count() + kSecond.count() - 1) / kSecond.count());
    if (whole == 0) {
        _running = false;
        _remaining = Milliseconds(0);
        _ended = true;
    }
    const std::weak_ptr<bool> alive = _alive;
    const std::uint64_t epoch = _epoch;
    while (_reported > whole) {
        --_reported;
        if (_onTick) _onTick(_reported);
        // The callback may have destroyed, stopped or reset the countdown.
        if (alive.expired() || _epoch != epoch) return;
    }
    if (whole > 0) {
        scheduleNext();
    } else if (_onEnd) {
        _onEnd();
    }
}

}  // namespace kinlo
