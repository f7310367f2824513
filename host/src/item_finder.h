#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "script.h"

class QQuickItem;
class QQuickWindow;

// Finds the items of a Qt Quick window the way a user sees them, and taps them.
namespace kinlo::host {

// The part of `item` a user can see, in window coordinates: the item's bounds cut by the window and by
// every clipping ancestor. Empty when the item or an ancestor is hidden or fully transparent.
QRectF visibleRect(const QQuickWindow& window, const QQuickItem& item);

// Every visible item whose `text` property equals the selector's text (or, for a containedText
// selector, holds it once markup is removed; or whose objectName, or QML Accessible.name, matches), in
// paint order: the last one is drawn on top.
QList<QQuickItem*> findVisibleItems(const QQuickWindow& window, const Selector& selector);
// The matching item drawn on top; null when none is visible.
QQuickItem* findTopmost(const QQuickWindow& window, const Selector& selector);

// False while an ancestor is `busy` (a StackView in a transition swallows input then; its animators move
// pages on the render thread, so positions alone do not show it).
bool isSettled(const QQuickItem& item);

// False while any visible item of the window is `busy` (a gesture at a point waits for that).
bool isWindowSettled(const QQuickWindow& window);

// The top open popup (a Qt Quick Controls dialog or menu) of the window; null when none shows.
QQuickItem* topPopup(const QQuickWindow& window);
// What a tap outside a dialog taps beside: the top open popup, else the visible item drawn on top
// whose Accessible.role is Dialog (a dialog or sheet route's content); null when none shows.
QQuickItem* topDialog(const QQuickWindow& window);

// A left click (press and release) at `point`, in window coordinates.
void tapAt(QQuickWindow& window, QPointF point);

// Saves what the window shows; an empty string on success, else the reason.
QString saveScreenshot(QQuickWindow& window, const QString& path);

}  // namespace kinlo::host
