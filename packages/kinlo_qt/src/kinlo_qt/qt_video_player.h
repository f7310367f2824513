#pragma once

#include <QPointer>
#include <QVideoFrame>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "kinlo_runtime/platform/video_controller.h"

class QAudioOutput;
class QMediaPlayer;
class QObject;
class QVideoSink;

namespace kinlo {

// A video controller over QMediaPlayer with its own QVideoSink; views attach their display sinks
// (as QtVideoSurface) and get every frame, so several views can show one controller.
//
// Initialising loads the media paused and waits for the first frame, so an initialised
// controller always has a picture (the first frame, or the frame at a sought position: a seek
// while stopped shows nothing on Qt 6.4). Looping is done here, by seeking to 0 and playing on
// end of media: the GStreamer backend's own looping stops after a pause and play, and reloading
// the source would flash an empty frame.
//
// Any listener or awaiter may drop the last reference to the controller from inside its call: every
// loop that calls out checks, after each call, that the controller still exists.
class QtVideoController final : public VideoController {
public:
    QtVideoController(VideoSource source, VideoPlayerOptions options);
    ~QtVideoController() override;
    QtVideoController(const QtVideoController&) = delete;
    QtVideoController& operator=(const QtVideoController&) = delete;

    Task<void> initialize() override;
    void setLooping(bool looping) override;
    void setVolume(double volume) override;
    void play() override;
    void pause() override;
    void seekTo(std::chrono::milliseconds position) override;
    VideoControllerState state() const override;
    ListenerId addListener(std::function<void()> onChange) override;
    void removeListener(ListenerId id) override;
    void dispose() override;
    bool disposed() const override { return _readiness == Readiness::disposed; }

    // A QtVideoSurface's sink gets every frame from the current one on.
    void attachSurface(VideoSurface& surface) override;
    void detachSurface(VideoSurface& surface) override;

    // Every frame the player delivers, valid or not, as it arrives (measurements and tests).
    using FrameObserver = std::function<void(const QVideoFrame&)>;
    void observeFrames(FrameObserver observer) { _frameObserver = std::move(observer); }

    const VideoSource& source() const { return _source; }
    const VideoPlayerOptions& options() const { return _options; }
    // Whether sound goes to an audio output (only once playing at a volume above 0, and only for
    // media with an audio track).
    bool hasAudioOutput() const { return _audio != nullptr; }
    // How often the media was (re)loaded and looped; a loop never reloads.
    int loads() const { return _loads; }
    int loops() const { return _loops; }
    // How many of these controllers' media objects exist, the disposed ones not yet deleted
    // included (tests and measurements: a screen that is gone leaves none).
    static int liveMediaPlayers();
    // Deletes at once the media objects of disposed controllers that still wait to go (they go by
    // themselves within a second): for a module that stops, and at exit.
    static void releaseRetiredPlayers();

private:
    using Resolve = std::function<void(bool)>;
    using Reject = std::function<void(std::exception_ptr)>;

    // The way to a first picture. Qt 6.4 reports the loaded status and the first frame in either
    // order, and both are needed: a seek before the loaded status is lost, and a view needs a frame.
    enum class Readiness {
        idle,      // no media asked for yet
        opening,   // the media is loading, paused: neither the loaded status nor the first frame yet
        loaded,    // the loaded status came; the first frame not yet
        framed,    // the first frame came; the loaded status not yet
        ready,     // initialised: both came
        failed,    // the media cannot be played (_state.error says why)
        disposed,  // every call does nothing from now on
    };
    bool opening() const {
        return _readiness == Readiness::opening || _readiness == Readiness::loaded || _readiness == Readiness::framed;
    }

    void attachSink(QVideoSink* sink);
    void detachSink(QVideoSink* sink);
    // Every change of `_readiness` goes through here: it counts the controllers opening their media.
    void setReadiness(Readiness readiness);
    void onStatus(int status);
    void onError(const QString& message);
    void onFrame(const QVideoFrame& frame);
    // The loaded status or the first frame arrived: `other` is the state that already had the other one.
    void arrived(Readiness self, Readiness other);
    void startPlaying();
    void attachAudioIfAudible();
    // These call out: each returns false when a callee dropped the controller, which is then gone;
    // the caller returns at once, touching no member.
    [[nodiscard]] bool finishInitialisation(const std::string& error);
    [[nodiscard]] bool notify();

    VideoSource _source;
    VideoPlayerOptions _options;
    std::unique_ptr<QObject> _context;
    QMediaPlayer* _player = nullptr;
    QVideoSink* _sink = nullptr;
    QAudioOutput* _audio = nullptr;
    std::vector<QPointer<QVideoSink>> _displays;
    std::vector<std::pair<Resolve, Reject>> _initWaiters;
    std::map<ListenerId, std::function<void()>> _listeners;
    ListenerId _lastListener = 0;
    FrameObserver _frameObserver;
    QVideoFrame _lastFrame;
    // Everything but `initialized`, which state() reads from the readiness.
    VideoControllerState _state;
    Readiness _readiness = Readiness::idle;
    bool _wantsPlaying = false;
    // Expires with the controller: a loop that calls out holds a weak reference to it.
    std::shared_ptr<const bool> _alive = std::make_shared<const bool>(true);
    int _loads = 0;
    int _loops = 0;
};

class QtVideoControllerFactory final : public VideoControllerFactory {
public:
    QtVideoControllerFactory() = default;
    QtVideoControllerFactory(const QtVideoControllerFactory&) = delete;
    QtVideoControllerFactory& operator=(const QtVideoControllerFactory&) = delete;
    // No pipeline of its controllers outlives the module that made them.
    ~QtVideoControllerFactory() override { QtVideoController::releaseRetiredPlayers(); }
    std::shared_ptr<VideoController> create(VideoSource source, VideoPlayerOptions options) override {
        return std::make_shared<QtVideoController>(std::move(source), options);
    }
};

}  // namespace kinlo
