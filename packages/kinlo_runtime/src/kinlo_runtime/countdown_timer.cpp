#include "kinlo_runtime/countdown_timer.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace kinlo {

namespace {
constexpr Milliseconds kSecond(1000);

std::int64_t checkedPreset(std::int64_t seconds) {
    if (seconds < 0) throw std::invalid_argument("a countdown needs a preset of 0 seconds or more, not " +
                                                 std::to_string(seconds));
    // Past it the deadline would overflow the clock.
    return std::min(seconds, CountdownTimer::kLongestPresetSeconds);
}
}  // namespace

CountdownTimer::CountdownTimer(Scheduler& scheduler, std::int64_t presetSeconds, OnTick onTick, OnEnd onEnd,
                               CountdownOptions options)
    : _scheduler(scheduler),
      _presetSeconds(checkedPreset(presetSeconds)),
      _onTick(std::move(onTick)),
      _onEnd(std::move(onEnd)),
      _options(options),
      _remaining(kSecond * _presetSeconds),
      _reported(_presetSeconds) {}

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
    if (_inTick) _remaining = std::max(_remaining, remainingWhenReported(_reported));
    _running = false;
    _timer.cancel();
}

void CountdownTimer::reset() { reset(_presetSeconds); }

void CountdownTimer::reset(std::int64_t presetSeconds) {
    _presetSeconds = checkedPreset(presetSeconds);
    ++_epoch;
    _running = false;
    _timer.cancel();
    _remaining = kSecond * _presetSeconds;
    _reported = _presetSeconds;
    _ended = false;
    if (_options.reportOnReset) _resetReport = _scheduler.startTimer(Milliseconds(0), [this] { deliverResetReport(); });
}

void CountdownTimer::deliverResetReport() {
    _resetReport.cancel();
    if (_onTick) _onTick(_presetSeconds);
}

Milliseconds CountdownTimer::remainingNow() const {
    if (!_running) return _remaining;
    const auto left = std::chrono::duration_cast<Milliseconds>(_deadline - _scheduler.now());
    return std::max(left, Milliseconds(0));
}

std::int64_t CountdownTimer::wholeSeconds(Milliseconds left) const {
    const std::int64_t ms = left.count();
    const std::int64_t second = kSecond.count();
    return _options.rounding == CountdownRounding::up ? (ms + second - 1) / second : ms / second;
}

Milliseconds CountdownTimer::remainingWhenReported(std::int64_t seconds) const {
    if (_options.rounding == CountdownRounding::up) return kSecond * seconds;
    // Rounded down, `seconds` shows from just under one more second left.
    return kSecond * (seconds + 1) - Milliseconds(1);
}

void CountdownTimer::scheduleNext() {
    // The next report is due when what remains first rounds to one second less than the last
    // report; after 0 only the end is left, due at the deadline.
    const TimePoint due = _reported > 0 ? _deadline - remainingWhenReported(_reported - 1) : _deadline;
    const auto wait = std::chrono::duration_cast<Milliseconds>(due - _scheduler.now());
    _timer = _scheduler.startTimer(std::max(wait, Milliseconds(0)), [this] { fire(); });
}

void CountdownTimer::fire() {
    const std::weak_ptr<bool> alive = _alive;
    // A report of the reset that the loop has not run yet comes before the new run's seconds.
    if (_resetReport.pending()) {
        const std::uint64_t epoch = _epoch;
        deliverResetReport();
        if (alive.expired() || _epoch != epoch) return;
    }
    const Milliseconds left = remainingNow();
    const std::int64_t whole = wholeSeconds(left);
    const std::uint64_t epoch = _epoch;
    // Still running while the crossed seconds are delivered: a stop or reset from one of them
    // ends the delivery, also when the thread was late past the end.
    while (_reported > whole) {
        --_reported;
        if (_onTick) {
            _inTick = true;
            _onTick(_reported);
            if (alive.expired()) return;
            _inTick = false;
        }
        if (_epoch != epoch) return;
    }
    if (left > Milliseconds(0)) {
        scheduleNext();
        return;
    }
    ++_epoch;
    _running = false;
    _remaining = Milliseconds(0);
    _ended = true;
    if (_onEnd) _onEnd();
}

}  // namespace kinlo
