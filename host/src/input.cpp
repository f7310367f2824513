#include "input.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <array>

namespace kinlo::host {

namespace {

// Milliseconds of a monotonic clock, never 0 (a flickable reads 0 as "no timestamp") and rising by at
// least 1 per event, so velocities computed from two events never divide by zero.
quint64 nextTimestamp() {
    static quint64 last = 0;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    last = std::max(last + 1, quint64(now.count()));
    return last;
}

void sendMouse(QQuickWindow& window, QEvent::Type type, QPointF point, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, point, point, window.mapToGlobal(point), button, buttons, Qt::NoModifier);
    event.setTimestamp(nextTimestamp());
    QGuiApplication::sendEvent(&window, &event);
}

}  // namespace

Gesture tapGesture(QPointF point) {
    return {{PointerStep::Kind::press, point, {}}, {PointerStep::Kind::release, point, {}}};
}

Gesture doubleTapGesture(QPointF point, std::chrono::milliseconds doubleClickInterval) {
    // A finger's rhythm, well inside the interval.
    const auto gap = std::max(std::chrono::milliseconds(1), std::min(kFrame * 4, doubleClickInterval / 4));
    return {{PointerStep::Kind::press, point, {}},
            {PointerStep::Kind::release, point, gap},
            {PointerStep::Kind::doublePress, point, gap},
            {PointerStep::Kind::release, point, gap}};
}

Gesture dragGesture(QPointF from, QPointF to, int steps) {
    steps = std::max(steps, 1);
    Gesture gesture{{PointerStep::Kind::press, from, {}}};
    for (int i = 1; i <= steps; ++i) {
        const qreal t = qreal(i) / steps;
        gesture.push_back({PointerStep::Kind::move, from + (to - from) * t, kFrame});
    }
    gesture.push_back({PointerStep::Kind::release, to, kDragHold});
    return gesture;
}

Gesture swipeGesture(QPointF from, QPointF to) {
    Gesture gesture{{PointerStep::Kind::press, from, {}}};
    for (int i = 1; i <= kSwipeMoves; ++i) {
        const qreal t = qreal(i) / kSwipeMoves;
        gesture.push_back({PointerStep::Kind::move, from + (to - from) * t, kFrame});
    }
    gesture.push_back({PointerStep::Kind::release, to, {}});
    return gesture;
}

void sendPointerStep(QQuickWindow& window, const PointerStep& step) {
    switch (step.kind) {
        case PointerStep::Kind::press:
            sendMouse(window, QEvent::MouseButtonPress, step.point, Qt::LeftButton, Qt::LeftButton);
            break;
        case PointerStep::Kind::move:
            sendMouse(window, QEvent::MouseMove, step.point, Qt::NoButton, Qt::LeftButton);
            break;
        case PointerStep::Kind::release:
            sendMouse(window, QEvent::MouseButtonRelease, step.point, Qt::LeftButton, Qt::NoButton);
            break;
        case PointerStep::Kind::doublePress:
            // Qt's own order for a second click: the press, then the double click.
            sendMouse(window, QEvent::MouseButtonPress, step.point, Qt::LeftButton, Qt::LeftButton);
            sendMouse(window, QEvent::MouseButtonDblClick, step.point, Qt::LeftButton, Qt::LeftButton);
            break;
    }
}

void sendGesture(QQuickWindow& window, const Gesture& gesture) {
    for (const PointerStep& step : gesture) sendPointerStep(window, step);
}

QPointF swipeEnd(QSizeF window, QPointF start, Direction direction) {
    const qreal across = 0.4 * (direction == Direction::up || direction == Direction::down ? window.height()
                                                                                           : window.width());
    QPointF end = start;
    switch (direction) {
        case Direction::up: end.ry() -= across; break;
        case Direction::down: end.ry() += across; break;
        case Direction::left: end.rx() -= across; break;
        case Direction::right: end.rx() += across; break;
    }
    // A finger stays on the screen.
    end.setX(std::clamp(end.x(), 1.0, std::max(1.0, window.width() - 1)));
    end.setY(std::clamp(end.y(), 1.0, std::max(1.0, window.height() - 1)));
    return end;
}

std::optional<QPointF> pointOutside(QSizeF window, const QRectF& content) {
    const QRectF whole(QPointF(0, 0), window);
    const QRectF inside = content & whole;
    if (inside.isEmpty()) return whole.center();
    const std::array<QRectF, 4> bands{
        QRectF(0, 0, whole.width(), inside.top()),
        QRectF(0, inside.bottom(), whole.width(), whole.height() - inside.bottom()),
        QRectF(0, inside.top(), inside.left(), inside.height()),
        QRectF(inside.right(), inside.top(), whole.width() - inside.right(), inside.height()),
    };
    std::optional<QRectF> best;
    for (const QRectF& band : bands) {
        if (band.width() < 2 || band.height() < 2) continue;
        if (!best || band.width() * band.height() > best->width() * best->height()) best = band;
    }
    if (!best) return std::nullopt;
    return best->center();
}

bool setApplicationState(Qt::ApplicationState state) {
    // The platform's own path: QGuiApplication updates its state, sends the change event and emits
    // applicationStateChanged (what Qt.application.state follows) before this returns.
    QWindowSystemInterface::handleApplicationStateChanged<QWindowSystemInterface::SynchronousDelivery>(state);
    return QGuiApplication::applicationState() == state;
}

}  // namespace kinlo::host
