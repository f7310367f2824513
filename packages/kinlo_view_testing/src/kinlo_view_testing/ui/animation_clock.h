#pragma once

#include <QAnimationDriver>

#include <chrono>

namespace kinlo::testing {

// The clock of this thread's Qt animations while it lives: they move only when advance() is called,
// by exactly the time given, however busy the machine is. Create it before any animation starts and
// before any Qt Quick window exists (a window's render loop installs a clock of its own first).
class AnimationClock : public QAnimationDriver {
public:
    AnimationClock();
    ~AnimationClock() override;
    AnimationClock(const AnimationClock&) = delete;
    AnimationClock& operator=(const AnimationClock&) = delete;

    // Lets animations started since the last call join (Qt starts them in a later turn of the event
    // loop), then moves them on by `by`. False when no animation runs on this clock.
    bool advance(std::chrono::milliseconds by);
    qint64 elapsed() const override { return _elapsed; }

protected:
    void advance() override {}
    void start() override;

private:
    qint64 _elapsed = 0;
};

}  // namespace kinlo::testing
