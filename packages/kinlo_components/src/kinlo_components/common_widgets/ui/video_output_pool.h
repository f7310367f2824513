#pragma once

#include <QPointer>
#include <QQuickItem>
#include <memory>
#include <vector>

class QQmlComponent;
class QQmlEngine;
class QQuickWindow;
class QVideoSink;

namespace kinlo {

// The Qt Quick video outputs of one window, kept for the window's life and lent to the
// KinloVideoOutput items that show a video. Qt 6.4's GStreamer sink makes a GL context of its own
// (a thread and a context shared with the scene's) each time its VideoOutput enters a window:
// tens of milliseconds on the UI thread under a software renderer, for every page with a video.
// An output stays in the window all the time, so it makes its context once: it is the child of an
// item of the window always, of the item it is lent to, or of the pool (a child of the window's
// content item) while it waits, hidden. A borrower gives it back before it leaves the window itself.
class VideoOutputPool final : public QQuickItem {
    Q_OBJECT

public:
    // The pool of `window` (its content item holds it), made on first use.
    static VideoOutputPool* of(QQuickWindow* window, QQmlEngine* engine);

    ~VideoOutputPool() override;
    VideoOutputPool(const VideoOutputPool&) = delete;
    VideoOutputPool& operator=(const VideoOutputPool&) = delete;

    // An idle output, or a new one; null when none can be made.
    QQuickItem* take();
    // Back to the idle ones, its picture cleared.
    void giveBack(QQuickItem* output);

    // How many outputs this pool has made.
    int made() const { return _made; }

    static QVideoSink* sinkOf(QQuickItem* output);

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    VideoOutputPool(QQuickWindow* window, QQmlEngine* engine);

    QPointer<QQmlEngine> _engine;
    std::unique_ptr<QQmlComponent> _component;
    std::vector<QPointer<QQuickItem>> _idle;
    bool _inWindow = false;
    int _made = 0;
};

}  // namespace kinlo
