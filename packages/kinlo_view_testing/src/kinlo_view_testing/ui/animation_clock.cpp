#include "kinlo_view_testing/ui/animation_clock.h"

#include <QCoreApplication>

namespace kinlo::testing {

AnimationClock::AnimationClock() { install(); }

AnimationClock::~AnimationClock() { uninstall(); }

void AnimationClock::start() {
    // Each run counts from zero: Qt adds this clock's time to where the last run stopped.
    _elapsed = 0;
    QAnimationDriver::start();
}

bool AnimationClock::advance(std::chrono::milliseconds by) {
    // A new animation reaches the clock through two queued calls.
    for (int turn = 0; turn < 4 && !isRunning(); ++turn) QCoreApplication::processEvents();
    if (!isRunning()) return false;
    _elapsed += by.count();
    advanceAnimation();
    return true;
}

}  // namespace kinlo::testing
