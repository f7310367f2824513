#include "kinlo_components/common_widgets/ui/video_player_model.h"

#include <algorithm>
#include <utility>

#include "kinlo_components/common_widgets/cached_video_player/cached_file_provider.h"
#include "kinlo_components/common_widgets/cached_video_player/video_player_notifier.h"
#include "kinlo_components/common_widgets/cached_video_player/video_player_service.h"
#include "kinlo_components/services/platform_services.h"

namespace kinlo {

VideoPlayerModel::VideoPlayerModel(QObject* parent) : PageModel(parent) {}

VideoPlayerModel::~VideoPlayerModel() {
    *_alive = false;
    releaseController();
}

void VideoPlayerModel::setUrl(const QString& url) {
    if (url == _url) return;
    _url = url;
    emit urlChanged();
    if (!_started) return;
    _unit.reset();
    releaseController();
    _view = {};
    emit controllerChanged();
    setState(State::Loading);
    start();
}

void VideoPlayerModel::setShared(bool shared) {
    if (shared == _shared) return;
    _shared = shared;
    emit sharedChanged();
}

void VideoPlayerModel::setStill(bool still) {
    if (still == _still) return;
    _still = still;
    emit stillChanged();
}

void VideoPlayerModel::seekTo(qint64 positionMs) {
    if (_controller) _controller->seekTo(std::chrono::milliseconds(std::max<qint64>(0, positionMs)));
}

void VideoPlayerModel::setVideoSink(QVideoSink* sink) {
    if (sink == _display.sink()) return;
    _display.setSink(sink);
    emit videoSinkChanged();
}

void VideoPlayerModel::start() {
    _started = true;
    ++_generation;
    const std::string url = _url.toStdString();
    if (_still) return startStill(url);
    if (_shared) {
        using Value = AsyncValue<std::shared_ptr<VideoController>>;
        _unit = container().listen(
            videoPlayerNotifierProvider(url),
            [this](const Value& value) {
                value.when([this](const std::shared_ptr<VideoController>& c) { showController(c, false); },
                           [this](std::exception_ptr) { setState(State::Error); }, [this] { setState(State::Loading); });
            },
            true);
        return;
    }
    using Value = AsyncValue<std::optional<CachedFile>>;
    _unit = container().listen(
        cachedFileProvider(url),
        [this, url](const Value& value) {
            value.when(
                [this, url](const std::optional<CachedFile>& file) {
                    if (_controller) return;
                    VideoControllerFactory* factory = container().read(platformServicesProvider).videoControllers;
                    if (factory == nullptr) return setState(State::Error);
                    auto controller = factory->create(file ? VideoSource{VideoSource::Kind::file, file->path}
                                                           : VideoSource{VideoSource::Kind::network, url},
                                                      VideoPlayerOptions{.mixWithOthers = true, .allowBackgroundPlayback = false});
                    if (!controller) return setState(State::Error);
                    controller->setLooping(true);
                    showController(controller, true);
                    // Never awaited by the view: a controller that does not get ready keeps the loading picture.
                    startDetached(controller->initialize(), [](Outcome<void>) {});
                    controller->play();
                },
                [this](std::exception_ptr) { setState(State::Error); }, [this] { setState(State::Loading); });
        },
        true);
}

void VideoPlayerModel::startStill(const std::string& url) {
    // Bound before its source is known: nothing to open yet.
    if (url.empty()) return;
    std::shared_ptr<VideoPlayerService> service;
    try {
        service = container().read(videoPlayerRepositoryProvider);
    } catch (const std::exception&) {
        return setState(State::Error);
    }
    const std::weak_ptr<bool> alive = _alive;
    const int generation = _generation;
    // False once the view is going (its destructor disposes the controller, which ends these waits)
    // or has started over on another URL.
    const auto current = [this, alive, generation] {
        const auto living = alive.lock();
        return living && *living && generation == _generation;
    };
    startDetached(service->getControllerForVideo(url),
                  [this, current, url](Outcome<std::shared_ptr<VideoController>> made) {
                      if (!current()) {
                          if (made.ok()) std::get<0>(made.value)->dispose();
                          return;
                      }
                      if (!made.ok()) return setState(State::Error);
                      std::shared_ptr<VideoController> controller = std::get<0>(std::move(made.value));
                      showController(controller, true);
                      // Initialising loads the media paused and waits for its first frame; it is never played.
                      startDetached(controller->initialize(), [this, current, controller, url](Outcome<void> ready) {
                          if (!current() || controller != _controller) return;
                          if (!ready.ok()) {
                              releaseController();
                              return setState(State::Error);
                          }
                          refresh();
                          // The copy for later visits, not waited for (a held copy is not fetched again).
                          if (FileCache* cache = container().read(platformServicesProvider).fileCache) startFetch(*cache, url);
                      });
                  });
}

void VideoPlayerModel::showController(std::shared_ptr<VideoController> controller, bool owned) {
    if (controller != _controller) {
        releaseController();
        _controller = std::move(controller);
        _owned = owned;
        std::weak_ptr<bool> alive = _alive;
        _listener = _controller->addListener([this, alive] {
            if (!alive.expired()) refresh();
        });
        _display.show(_controller);
    }
    refresh();
    setState(State::Content);
}

void VideoPlayerModel::releaseController() {
    // Let go first: disposing ends the controller's waits, whose callbacks then find it gone.
    const std::shared_ptr<VideoController> controller = std::exchange(_controller, nullptr);
    if (!controller) return;
    controller->removeListener(_listener);
    _display.show(nullptr);
    if (_owned) controller->dispose();
}

void VideoPlayerModel::refresh() {
    if (!_controller) return;
    const VideoControllerState next = _controller->state();
    const bool changed = next.initialized != _view.initialized || next.aspectRatio != _view.aspectRatio ||
                         next.playing != _view.playing || next.volume != _view.volume ||
                         next.duration != _view.duration;
    _view = next;
    if (changed) emit controllerChanged();
}

void VideoPlayerModel::setState(State state) {
    if (state == _state) return;
    _state = state;
    emit stateChanged();
}

}  // namespace kinlo
