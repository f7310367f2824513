#include "kinlo_components/common_widgets/ui/touch_barrier.h"

#include <QMouseEvent>
#include <QTouchEvent>
#include <QWheelEvent>

namespace kinlo {

TouchBarrier::TouchBarrier(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);
    fillParent();
}

void TouchBarrier::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemParentHasChanged) fillParent();
}

void TouchBarrier::fillParent() {
    disconnect(_width);
    disconnect(_height);
    QQuickItem* parent = parentItem();
    if (parent == nullptr) return;
    setPosition({0, 0});
    setSize(parent->size());
    _width = connect(parent, &QQuickItem::widthChanged, this, [this, parent] { setWidth(parent->width()); });
    _height = connect(parent, &QQuickItem::heightChanged, this, [this, parent] { setHeight(parent->height()); });
}

void TouchBarrier::mousePressEvent(QMouseEvent* event) { event->accept(); }
void TouchBarrier::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void TouchBarrier::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void TouchBarrier::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void TouchBarrier::touchEvent(QTouchEvent* event) { event->accept(); }
void TouchBarrier::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace kinlo
