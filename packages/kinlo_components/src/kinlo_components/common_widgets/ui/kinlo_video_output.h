#pragma once

#include <QtQml/qqmlregistration.h>

#include <QPointer>
#include <QQuickItem>
#include <QVideoSink>

namespace kinlo {

class VideoOutputPool;

// Where a view shows a video: the pictures given to `videoSink` fill the item, fitted with their
// aspect kept. The drawing is done by one of its window's kept video outputs (VideoOutputPool),
// lent while the item is in the window: a page with a video makes no video output of its own.
// `videoSink` is the item's own, so a view model that outlives the item sends nothing to the
// output once it shows on another page.
class KinloVideoOutput : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVideoSink* videoSink READ videoSink CONSTANT)

public:
    explicit KinloVideoOutput(QQuickItem* parent = nullptr);
    ~KinloVideoOutput() override;
    KinloVideoOutput(const KinloVideoOutput&) = delete;
    KinloVideoOutput& operator=(const KinloVideoOutput&) = delete;

    QVideoSink* videoSink() const { return _sink; }
    // The output lent to it now; null while it is out of a window.
    QQuickItem* output() const { return _output; }

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void releaseResources() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void borrow();
    void giveBack();
    void show(const QVideoFrame& frame);

    QVideoSink* const _sink;
    QPointer<VideoOutputPool> _pool;
    QPointer<QQuickItem> _output;
    QPointer<QVideoSink> _outputSink;
};

}  // namespace kinlo
