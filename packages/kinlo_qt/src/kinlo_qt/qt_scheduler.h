#pragma once

#include <map>
#include <memory>

#include "kinlo_runtime/scheduler.h"

class QObject;
class QTimer;

namespace kinlo {

// The core's scheduler on the Qt event loop of the thread that creates it. Work still queued
// when the scheduler is destroyed is dropped.
//
// A time scale above 1 runs its clock faster than real time (scripted walks): delays last 1/scale
// of their length and now() advances scale times as fast, so a deadline read on now() is met
// exactly when its timer fires.
class QtScheduler final : public Scheduler {
public:
    static constexpr double kMinTimeScale = 0.001;
    static constexpr double kMaxTimeScale = 1000;

    // Throws std::invalid_argument for a scale outside kMinTimeScale..kMaxTimeScale (or not a number).
    explicit QtScheduler(double timeScale = 1);
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    void post(std::function<void()> fn) override;
    TimerId postDelayed(Milliseconds delay, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    TimePoint now() const override;

    double timeScale() const { return _timeScale; }

private:
    double _timeScale;
    TimePoint _origin;
    std::unique_ptr<QObject> _context;
    std::map<TimerId, QTimer*> _timers;
    TimerId _lastId = 0;
    bool _closing = false;
};

}  // namespace kinlo
