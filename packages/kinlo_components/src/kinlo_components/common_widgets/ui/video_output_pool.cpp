#include "kinlo_components/common_widgets/ui/video_output_pool.h"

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
    _inWindow = true;
}

VideoOutputPool::~VideoOutputPool() = default;

QVideoSink* VideoOutputPool::sinkOf(QQuickItem* output) {
    return output != nullptr ? output->property("videoSink").value<QVideoSink*>() : nullptr;
}

QQuickItem* VideoOutputPool::take() {
    while (!_idle.empty()) {
        QPointer<QQuickItem> output = _idle.back();
        _idle.pop_back();
        if (output) return output;
    }
    if (!_inWindow || !_engine || window() == nullptr) return nullptr;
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
    ++_made;
    return output;
}

void VideoOutputPool::giveBack(QQuickItem* output) {
    if (output == nullptr) return;
    if (QVideoSink* sink = sinkOf(output)) sink->setVideoFrame(QVideoFrame());
    // From one item of the window to another: the output never leaves the window.
    output->setParentItem(this);
    _idle.emplace_back(output);
}

void VideoOutputPool::itemChange(ItemChange change, const ItemChangeData& data) {
    // The window is going (its content item is destroyed): no more outputs are made for it.
    if (change == ItemSceneChange && data.window == nullptr) _inWindow = false;
    QQuickItem::itemChange(change, data);
}

}  // namespace kinlo
