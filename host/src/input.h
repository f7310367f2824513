#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <qnamespace.h>

#include <chrono>
#include <optional>
#include <vector>

#include "script.h"

class QQuickWindow;

// What a person does to the module, made of plain Qt events: mouse presses, moves and releases sent
// to the window with timestamps of a monotonic clock, and the application's state.
namespace kinlo::host {

struct PointerStep {
    enum class Kind {
        press,
        move,
        release,
        // The second press of a double tap: a press, then the double-click event Qt sends after it.
        doublePress,
    };
    Kind kind = Kind::press;
    QPointF point;
    // Waited before this step, so the scene draws and animates between steps as under a finger.
    std::chrono::milliseconds pause{0};

    friend bool operator==(const PointerStep&, const PointerStep&) = default;
};
using Gesture = std::vector<PointerStep>;

// Moves arrive one a frame.
inline constexpr std::chrono::milliseconds kFrame{16};
// A drag holds still this long before it lets go: longer than a flickable's window for a fling.
inline constexpr std::chrono::milliseconds kDragHold{150};
inline constexpr int kSwipeMoves = 6;

Gesture tapGesture(QPointF point);
// Two taps within `doubleClickInterval`.
Gesture doubleTapGesture(QPointF point, std::chrono::milliseconds doubleClickInterval);
// Press, `steps` evenly spaced moves to `to`, a hold, release: the content follows and stays.
Gesture dragGesture(QPointF from, QPointF to, int steps);
// A quick stroke released while still moving: a flickable flings, a sheet follows the flick.
Gesture swipeGesture(QPointF from, QPointF to);

// Sends one step to the window.
void sendPointerStep(QQuickWindow& window, const PointerStep& step);
// Sends every step at once, without pauses (for taps).
void sendGesture(QQuickWindow& window, const Gesture& gesture);

// Where a swipe of `direction` from `start` ends: 40% of the window across, kept inside the window.
QPointF swipeEnd(QSizeF window, QPointF start, Direction direction);

// A point of the window outside `content`: the middle of the widest free band beside it (above,
// below, left or right); nullopt when `content` leaves no band of at least 2 px.
std::optional<QPointF> pointOutside(QSizeF window, const QRectF& content);

// Moves the application to `state` as the platform would, synchronously; false when Qt did not
// take it (the state read back differs).
bool setApplicationState(Qt::ApplicationState state);

}  // namespace kinlo::host
