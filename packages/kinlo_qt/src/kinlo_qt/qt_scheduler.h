#pragma once

#include <map>
#include <memory>

#include "kinlo_runtime/scheduler.h"

class QObject;
class QTimer;

namespace kinlo {

// The core's scheduler on the Qt event loop of the thread that creates it. Work still queued
// when the scheduler is destroyed is dropped.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    void post(std::function<void()> fn) override;
    TimerId postDelayed(Milliseconds delay, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    TimePoint now() const override;

private:
    std::unique_ptr<QObject> _context;
    std::map<TimerId, QTimer*> _timers;
    TimerId _lastId = 0;
    bool _closing = false;
};

}  // namespace kinlo
