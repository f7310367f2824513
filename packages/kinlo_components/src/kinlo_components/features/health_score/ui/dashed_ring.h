#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QQuickPaintedItem>

namespace kinlo {

// A dashed circular progress indicator: a full ring of dashes in the track colour with the progress
// drawn over it in `color`, from the top and clockwise. Dashes are ring sectors with square ends
// that stop exactly where the dash does (a stroked wide arc would close the gaps). A screen reader
// finds it as a progress bar holding `value` between `minimumValue` and `maximumValue`: the value
// it stands for, not the drawn progress, which may still be animating.
class DashedRing : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY appearanceChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY appearanceChanged)
    // Unset (invalid): `color` at 10 % opacity.
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY appearanceChanged)
    Q_PROPERTY(int dashes READ dashes WRITE setDashes NOTIFY appearanceChanged)
    // The share of each dash period that is drawn.
    Q_PROPERTY(qreal dashShare READ dashShare WRITE setDashShare NOTIFY appearanceChanged)
    Q_PROPERTY(qreal value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(qreal minimumValue READ minimumValue WRITE setMinimumValue NOTIFY valueChanged)
    Q_PROPERTY(qreal maximumValue READ maximumValue WRITE setMaximumValue NOTIFY valueChanged)

public:
    explicit DashedRing(QQuickItem* parent = nullptr);

    qreal progress() const { return _progress; }
    void setProgress(qreal progress);
    qreal strokeWidth() const { return _strokeWidth; }
    void setStrokeWidth(qreal width);
    QColor color() const { return _color; }
    void setColor(const QColor& color);
    QColor trackColor() const;
    void setTrackColor(const QColor& color);
    int dashes() const { return _dashes; }
    void setDashes(int dashes);
    qreal dashShare() const { return _dashShare; }
    void setDashShare(qreal share);
    qreal value() const { return _value; }
    void setValue(qreal value);
    qreal minimumValue() const { return _minimumValue; }
    void setMinimumValue(qreal value);
    qreal maximumValue() const { return _maximumValue; }
    void setMaximumValue(qreal value);

    void paint(QPainter* painter) override;

signals:
    void appearanceChanged();
    void valueChanged();

private:
    template <class T>
    void update(T& field, const T& value);
    // The sectors of every dash that starts before `limit` (a fraction of the full turn).
    void paintDashes(QPainter& painter, const QColor& color, qreal limit) const;
    void updateValue(qreal& field, qreal value);

    qreal _progress = 0;
    qreal _strokeWidth = 36;
    QColor _color = Qt::black;
    QColor _trackColor;
    int _dashes = 60;
    qreal _dashShare = 0.55;
    qreal _value = 0;
    qreal _minimumValue = 0;
    qreal _maximumValue = 100;
};

}  // namespace kinlo
