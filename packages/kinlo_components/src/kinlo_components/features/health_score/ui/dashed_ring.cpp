#include "kinlo_components/features/health_score/ui/dashed_ring.h"

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>

#include "kinlo_components/common_widgets/ui/accessible_items.h"

namespace kinlo {
namespace {

// The ring's node: a progress bar whose value interface reads the ring's value and range; Qt Quick's
// item node offers a value interface only to roles a user changes (sliders, spin boxes, dials).
class DashedRingNode : public QAccessibleQuickItem {
public:
    explicit DashedRingNode(DashedRing* ring) : QAccessibleQuickItem(ring) {}

    QAccessible::Role role() const override { return QAccessible::ProgressBar; }
    QVariant currentValue() const override { return ring()->value(); }
    void setCurrentValue(const QVariant&) override {}  // read only: the ring shows, it does not take input
    QVariant minimumValue() const override { return ring()->minimumValue(); }
    QVariant maximumValue() const override { return ring()->maximumValue(); }
    QVariant minimumStepSize() const override { return 0.0; }

protected:
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleQuickItem::interface_cast(type);
    }

private:
    const DashedRing* ring() const { return static_cast<const DashedRing*>(object()); }
};

QAccessibleInterface* ringFactory(const QString& className, QObject* object) {
    if (className != QLatin1String(DashedRing::staticMetaObject.className())) return nullptr;
    auto* ring = qobject_cast<DashedRing*>(object);
    return ring != nullptr ? new DashedRingNode(ring) : nullptr;
}

}  // namespace

DashedRing::DashedRing(QQuickItem* parent) : QQuickPaintedItem(parent) {
    installAccessibleFactory(&ringFactory);
    QQuickItemPrivate::get(this)->setAccessible();
    setAntialiasing(true);
    connect(this, &DashedRing::appearanceChanged, this, [this] { QQuickPaintedItem::update(); });
}

template <class T>
void DashedRing::update(T& field, const T& value) {
    if (field == value) return;
    field = value;
    emit appearanceChanged();
}

void DashedRing::setProgress(qreal progress) { update(_progress, std::clamp<qreal>(progress, 0, 1)); }
void DashedRing::setStrokeWidth(qreal width) { update(_strokeWidth, std::max<qreal>(0, width)); }
void DashedRing::setColor(const QColor& color) { update(_color, color); }
void DashedRing::setTrackColor(const QColor& color) { update(_trackColor, color); }
void DashedRing::setDashes(int dashes) { update(_dashes, std::max(1, dashes)); }
void DashedRing::setDashShare(qreal share) { update(_dashShare, std::clamp<qreal>(share, 0, 1)); }
void DashedRing::setValue(qreal value) { updateValue(_value, value); }
void DashedRing::setMinimumValue(qreal value) { updateValue(_minimumValue, value); }
void DashedRing::setMaximumValue(qreal value) { updateValue(_maximumValue, value); }

void DashedRing::updateValue(qreal& field, qreal value) {
    if (field == value) return;
    field = value;
    emit valueChanged();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, _value);
        QAccessible::updateAccessibility(&event);
    }
}

QColor DashedRing::trackColor() const {
    if (_trackColor.isValid()) return _trackColor;
    QColor faint = _color;
    faint.setAlphaF(0.1f);
    return faint;
}

void DashedRing::paintDashes(QPainter& painter, const QColor& color, qreal limit) const {
    const qreal outer = std::min(width(), height()) / 2;
    const qreal inner = std::max<qreal>(0, outer - _strokeWidth);
    if (outer <= inner || limit <= 0) return;
    const QPointF centre(width() / 2, height() / 2);
    const QRectF outerBox(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);
    const QRectF innerBox(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner);
    const qreal period = 360.0 / _dashes;
    QPainterPath path;
    for (int i = 0; i < _dashes; ++i) {
        const qreal from = i * period;
        const qreal to = std::min(from + period * _dashShare, limit * 360.0);
        if (to <= from) break;
        // Qt's angles run counter-clockwise from three o'clock; ours clockwise from twelve.
        const qreal start = 90.0 - from;
        const qreal sweep = -(to - from);
        path.arcMoveTo(outerBox, start);
        path.arcTo(outerBox, start, sweep);
        path.arcTo(innerBox, start + sweep, 0);
        path.arcTo(innerBox, start + sweep, -sweep);
        path.closeSubpath();
    }
    painter.fillPath(path, color);
}

void DashedRing::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    paintDashes(*painter, trackColor(), 1);
    paintDashes(*painter, _color, _progress);
}

}  // namespace kinlo
