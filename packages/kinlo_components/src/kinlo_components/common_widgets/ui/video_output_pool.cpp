#include "kinlo_components/common_widgets/ui/video_output_pool.h"

#include <QtQuick/private/qquickitem_p.h>

#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QVideoFrame>
#include <QVideoSink>

namespace kinlo {

VideoOutputPool* VideoOutputPool::of(QQuickWindow* window, QQmlEngine* engine) {
    if (window == nullptr || engine == nullptr) return nullptr;
    QQuickItem* content = window->contentItem();
    auto* pool = content->findChild<VideoOutputPool*>(QString(), Qt::FindDirectChildrenOnly);
    return pool != nullptr ? pool : new VideoOutputPool(window, engine);
}

VideoOutputPool::VideoOutputPool(QQuickWindow* window, QQmlEngine* engine)
    : QQuickItem(window->contentItem()), _engine(engine) {
    setVisible(false);
    _holdsWindow = true;
}

VideoOutputPool::~VideoOutputPool() { releaseWindowReferences(); }

QVideoSink* VideoOutputPool::sinkOf(QQuickItem* output) {
    return output != nullptr ? output->property("videoSink").value<QVideoSink*>() : nullptr;
}

QQuickItem* VideoOutputPool::take() {
    while (!_idle.empty()) {
        QPointer<QQuickItem> output = _idle.back();
        _idle.pop_back();
        if (output) return output;
    }
    if (!_holdsWindow || !_engine || window() == nullptr) return nullptr;
    if (!_component) {
        _component = std::make_unique<QQmlComponent>(_engine.data());
        _component->setData("import QtMultimedia\nVideoOutput { fillMode: VideoOutput.PreserveAspectFit }", QUrl());
    }
    if (_component->isError()) {
        qWarning() << "no video output:" << _component->errorString();
        return nullptr;
    }
    auto* output = qobject_cast<QQuickItem*>(_component->create(_engine->rootContext()));
    if (output == nullptr) return nullptr;
    QQmlEngine::setObjectOwnership(output, QQmlEngine::CppOwnership);
    output->setParent(this);
    output->setParentItem(this);
    // Kept in the window wherever it is lent, even when the page it shows on leaves the window
    // before it comes back here.
    QQuickItemPrivate::get(output)->refWindow(window());
    _outputs.emplace_back(output);
    ++_made;
    return output;
}

void VideoOutputPool::giveBack(QQuickItem* output) {
    if (output == nullptr) return;
    if (QVideoSink* sink = sinkOf(output)) sink->setVideoFrame(QVideoFrame());
    // Its page left the window before it came back: only the pool's reference kept the window
    // (Qt Quick counts a parent's only when the window changes), so the parent's is made again.
    const bool pageLeft = output->window() != nullptr && output->parentItem() != nullptr &&
                          output->parentItem()->window() == nullptr;
    output->setParentItem(this);
    if (pageLeft && _holdsWindow && window() == output->window()) QQuickItemPrivate::get(output)->refWindow(window());
    _idle.emplace_back(output);
}

void VideoOutputPool::itemChange(ItemChange change, const ItemChangeData& data) {
    // The window is going (its content item is destroyed): the outputs let go of it with it.
    if (change == ItemSceneChange && data.window == nullptr) releaseWindowReferences();
    QQuickItem::itemChange(change, data);
}

void VideoOutputPool::releaseWindowReferences() {
    if (!_holdsWindow) return;
    _holdsWindow = false;
    for (const QPointer<QQuickItem>& output : _outputs) {
        if (output && output->window() != nullptr) QQuickItemPrivate::get(output)->derefWindow();
    }
}

}  // namespace kinlo
