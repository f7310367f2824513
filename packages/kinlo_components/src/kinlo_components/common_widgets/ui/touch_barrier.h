#pragma once

#include <QtQml/qqmlregistration.h>

#include <QQuickItem>

namespace kinlo {

// Takes every press, touch and wheel turn over its parent (which it fills), so nothing below a
// dialog, the completion frame or the preview reacts. It does nothing with them: there is no
// action here, so a screen reader finds nothing (it is no control and has no role).
class TouchBarrier : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit TouchBarrier(QQuickItem* parent = nullptr);

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void touchEvent(QTouchEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void fillParent();

    QMetaObject::Connection _width;
    QMetaObject::Connection _height;
};

}  // namespace kinlo
