#pragma once

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "kinlo_runtime/scheduler.h"

namespace kinlo {

// A scheduler on virtual time for tests: nothing runs until the test drains or advances it.
class ManualScheduler final : public Scheduler {
public:
    ManualScheduler() = default;
    // Queued work is dropped unrun; what its destruction posts is ignored.
    ~ManualScheduler() override {
        detachTimers();
        _closing = true;
        auto queue = std::move(_queue);
        _queue.clear();
    }

    void post(std::function<void()> fn) override { postDelayed(Milliseconds(0), std::move(fn)); }

    TimerId postDelayed(Milliseconds delay, std::function<void()> fn) override {
        if (_closing) return 0;
        const TimerId id = ++_lastId;
        const Key key{_now + std::max(delay, Milliseconds(0)), id};
        _queue.emplace(key, std::move(fn));
        _deadlines.emplace(id, key.first);
        return id;
    }

    void cancel(TimerId id) override {
        const auto deadline = _deadlines.find(id);
        if (deadline == _deadlines.end()) return;
        // Out of the queue first: the callback's captures may cancel other timers as they go.
        auto node = _queue.extract(Key{deadline->second, id});
        _deadlines.erase(deadline);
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
            _deadlines.erase(node.key().second);
            if (node.key().first > _now) _now = node.key().first;
            node.mapped()();
        }
        if (until > _now) _now = until;
    }

    TimePoint _now{};
    TimerId _lastId = 0;
    bool _closing = false;
    std::map<Key, std::function<void()>> _queue;
    std::unordered_map<TimerId, TimePoint> _deadlines;
};

}  // namespace kinlo
