#pragma once

#include <QtQml/qqmlregistration.h>

#include <QString>
#include <QVideoSink>
#include <memory>

#include "kinlo_components/navigation/ui/navigator.h"
#include "kinlo_qt/qt_video_surface.h"
#include "kinlo_runtime/platform/video_controller.h"
#include "kinlo_runtime/state/container.h"


namespace kinlo {

// Provides a video view: which state shows, whether the controller is ready, its aspect ratio and
// whether it plays, and the frames for the view's `VideoOutput` (set `videoSink`).
//   shared: the one muted, looping controller of `url` (videoPlayerNotifierProvider), shared with
//           every other view of that URL;
//   still:  a controller of this view's own from the video service (videoPlayerRepositoryProvider:
//           the cached copy, else the URL while the copy downloads), never started: it shows the
//           first frame, then the frame at each position given to seekTo(); disposed with the view;
//   otherwise: the cached-file lookup of `url` (cachedFileProvider), then a controller of this view's
//           own on the cached file or the URL, looping with sound, disposed with the view.
// A new `url` after the start starts over on it.
class VideoPlayerModel : public kinlo::PageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(bool shared READ shared WRITE setShared NOTIFY sharedChanged)
    Q_PROPERTY(bool still READ still WRITE setStill NOTIFY stillChanged)
    Q_PROPERTY(QVideoSink* videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)
    Q_PROPERTY(kinlo::VideoPlayerModel::State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool initialized READ initialized NOTIFY controllerChanged)
    Q_PROPERTY(qreal aspectRatio READ aspectRatio NOTIFY controllerChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY controllerChanged)
    Q_PROPERTY(qreal volume READ volume NOTIFY controllerChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY controllerChanged)

public:
    enum class State { Loading, Content, Error };
    Q_ENUM(State)

    explicit VideoPlayerModel(QObject* parent = nullptr);
    ~VideoPlayerModel() override;

    QString url() const { return _url; }
    void setUrl(const QString& url);
    bool shared() const { return _shared; }
    void setShared(bool shared);
    bool still() const { return _still; }
    void setStill(bool still);
    QVideoSink* videoSink() const { return _display.sink(); }
    void setVideoSink(QVideoSink* sink);
    State state() const { return _state; }
    bool initialized() const { return _view.initialized; }
    qreal aspectRatio() const { return _view.aspectRatio; }
    bool playing() const { return _view.playing; }
    qreal volume() const { return _view.volume; }
    qint64 durationMs() const { return _view.duration.count(); }
    // Shows the frame at `positionMs` (a still view stays paused there).
    Q_INVOKABLE void seekTo(qint64 positionMs);

signals:
    void urlChanged();
    void sharedChanged();
    void stillChanged();
    void videoSinkChanged();
    void stateChanged();
    void controllerChanged();

protected:
    void start() override;

private:
    void startStill(const std::string& url);
    void showController(std::shared_ptr<VideoController> controller, bool owned);
    void releaseController();
    void refresh();
    void setState(State state);

    QString _url;
    bool _shared = false;
    bool _still = false;
    bool _started = false;
    // Counts the starts: what an earlier start still delivers is dropped.
    int _generation = 0;
    QtVideoDisplay _display;
    State _state = State::Loading;
    VideoControllerState _view;
    Subscription _unit;
    std::shared_ptr<VideoController> _controller;
    bool _owned = false;
    VideoController::ListenerId _listener = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kinlo
