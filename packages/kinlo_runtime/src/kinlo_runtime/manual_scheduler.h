#pragma once

#include <map>
#include <utility>

#include "kinlo_runtime/scheduler.h"

namespace kinlo {

// A scheduler on virtual time for tests: nothing runs until the test drains or advances it.
class ManualScheduler final : public Scheduler {
public:
    void post(std::function<void()> fn) override { postDelayed(Milliseconds(0), std::move(fn)); }

    TimerId postDelayed(Milliseconds delay, std::function<void()> fn) override {
        const TimerId id = ++_lastId;
        _queue.emplace(Key{_now + delay, id}, std::move(fn));
        return id;
    }

    void cancel(TimerId id) override {
        for (auto it = _queue.begin(); it != _queue.end(); ++it) {
            if (it->first.second == id) {
                _queue.erase(it);
                return;
            }
        }
    }

    TimePoint now() const override { return _now; }

    // Runs everything due now, including what those callbacks post for now.
    void runPending() { runUntil(_now); }

    // Moves virtual time forward, running each callback at its own deadline, in order.
    void advance(Milliseconds duration) { runUntil(_now + duration); }

    // Moves time forward without running anything: a UI thread that was busy.
    void jump(Milliseconds duration) { _now += duration; }

    std::size_t pendingCount() const { return _queue.size(); }

private:
    using Key = std::pair<TimePoint, TimerId>;

    void runUntil(TimePoint until) {
        while (!_queue.empty() && _queue.begin()->first.first <= until) {
            auto node = _queue.extract(_queue.begin());
            if (node.key().first > _now) _now = node.key().first;
            node.mapped()();
        }
        if (until > _now) _now = until;
    }

    TimePoint _now{};
    TimerId _lastId = 0;
    std::map<Key, std::function<void()>> _queue;
};

}  // namespace kinlo
