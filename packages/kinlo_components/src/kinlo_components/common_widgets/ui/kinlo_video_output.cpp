#include "kinlo_components/common_widgets/ui/kinlo_video_output.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QVideoFrame>

#include "kinlo_components/common_widgets/ui/video_output_pool.h"

namespace kinlo {

KinloVideoOutput::KinloVideoOutput(QQuickItem* parent) : QQuickItem(parent), _sink(new QVideoSink(this)) {
    connect(_sink, &QVideoSink::videoFrameChanged, this, &KinloVideoOutput::show);
}

// Before Qt Quick takes the children out: the output goes back while this item is still whole.
KinloVideoOutput::~KinloVideoOutput() { giveBack(); }

void KinloVideoOutput::componentComplete() {
    QQuickItem::componentComplete();
    if (window() != nullptr) borrow();
}

void KinloVideoOutput::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change != ItemSceneChange || !isComponentComplete()) return;
    giveBack();
    if (data.window != nullptr) borrow();
}

// Qt Quick calls this while the item still has its window, before its children leave it: the
// output goes back to the pool from here, from one item of the window to another, so it never
// leaves the window with the page.
void KinloVideoOutput::releaseResources() {
    giveBack();
    QQuickItem::releaseResources();
}

void KinloVideoOutput::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (_output) _output->setSize(newGeometry.size());
}

namespace {

// The engine the item was made by, or (made in C++) the nearest one above it.
QQmlEngine* engineOf(QQuickItem* item) {
    for (; item != nullptr; item = item->parentItem()) {
        if (QQmlEngine* engine = qmlEngine(item)) return engine;
    }
    return nullptr;
}

}  // namespace

void KinloVideoOutput::borrow() {
    if (_output) return;
    _pool = VideoOutputPool::of(window(), engineOf(this));
    if (!_pool) return;
    _output = _pool->take();
    if (!_output) return;
    _outputSink = VideoOutputPool::sinkOf(_output);
    _output->setParentItem(this);
    _output->setPosition({0, 0});
    _output->setSize(size());
    show(_sink->videoFrame());
}

void KinloVideoOutput::giveBack() {
    QQuickItem* output = _output;
    _output = nullptr;
    _outputSink = nullptr;
    if (output != nullptr && _pool) _pool->giveBack(output);
}

void KinloVideoOutput::show(const QVideoFrame& frame) {
    if (_outputSink) _outputSink->setVideoFrame(frame);
}

}  // namespace kinlo
