#include "kinlo_qt/qt_scheduler.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace kinlo {

namespace {

double checkedTimeScale(double scale) {
    // Written so that NaN fails too.
    if (!(scale >= QtScheduler::kMinTimeScale && scale <= QtScheduler::kMaxTimeScale)) {
        std::ostringstream reason;
        reason << "the time scale must be between " << QtScheduler::kMinTimeScale << " and "
               << QtScheduler::kMaxTimeScale << ", got " << scale;
        throw std::invalid_argument(reason.str());
    }
    return scale;
}

}  // namespace

QtScheduler::QtScheduler(double timeScale)
    : _timeScale(checkedTimeScale(timeScale)), _origin(Clock::now()), _context(std::make_unique<QObject>()) {}

// Deleting the context deletes its timers and discards its queued calls. Timer handles and
// answers dropped with them no longer reach this scheduler.
QtScheduler::~QtScheduler() {
    detachTimers();
    _closing = true;
    _timers.clear();
    _context.reset();
}

void QtScheduler::post(std::function<void()> fn) {
    if (_closing) return;
    QMetaObject::invokeMethod(_context.get(), std::move(fn), Qt::QueuedConnection);
}

Scheduler::TimerId QtScheduler::postDelayed(Milliseconds delay, std::function<void()> fn) {
    if (_closing) return 0;
    const TimerId id = ++_lastId;
    auto* timer = new QTimer(_context.get());
    timer->setSingleShot(true);
    // Precise: countdown cues are due on whole seconds; a coarse timer may fire 5% late.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, fn = std::move(fn)] {
        const auto it = _timers.find(id);
        if (it == _timers.end()) return;
        it->second->deleteLater();
        _timers.erase(it);
        fn();
    });
    _timers.emplace(id, timer);
    // Rounded up, so that now() has reached the deadline when the timer fires.
    const auto real = std::chrono::ceil<Milliseconds>(
        std::chrono::duration<double, std::milli>(double(std::max(delay, Milliseconds(0)).count()) / _timeScale));
    timer->start(real);
    return id;
}

void QtScheduler::cancel(TimerId id) {
    const auto it = _timers.find(id);
    if (it == _timers.end()) return;
    it->second->stop();
    it->second->deleteLater();
    _timers.erase(it);
}

TimePoint QtScheduler::now() const {
    if (_timeScale == 1) return Clock::now();
    const auto elapsed = std::chrono::duration<double, Clock::period>(Clock::now() - _origin) * _timeScale;
    return _origin + std::chrono::duration_cast<Clock::duration>(elapsed);
}

}  // namespace kinlo
