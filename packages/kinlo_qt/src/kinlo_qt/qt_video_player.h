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
// and get every frame, so several views can show one controller.
//
// Initialising loads the media paused and waits for the first frame, so an initialised
// controller always has a picture (the first frame, or the frame at a sought position: a seek
// while stopped shows nothing on Qt 6.4). Looping is done here, by seeking to 0 and playing on
// end of media: the GStreamer backend's own looping stops after a pause and play, and reloading
// the source would flash an empty frame.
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
    bool disposed() const override { return _disposed; }

    // Shows this controller's frames in `sink` (a VideoOutput's), from the current one on.
    void attachSink(QVideoSink* sink);
    void detachSink(QVideoSink* sink);

    // Every frame the player delivers, valid or not, as it arrives (measurements and tests).
    using FrameObserver = std::function<void(const QVideoFrame&)>;
    void observeFrames(FrameObserver observer) { _frameObserver = std::move(observer); }

    const VideoSource& source() const { return _source; }
    const VideoPlayerOptions& options() const { return _options; }
    // Whether sound goes to an audio output (only once playing at a volume above 0).
    bool hasAudioOutput() const { return _audio != nullptr; }
    // How often the media was (re)loaded and looped; a loop never reloads.
    int loads() const { return _loads; }
    int loops() const { return _loops; }

private:
    using Resolve = std::function<void(bool)>;
    using Reject = std::function<void(std::exception_ptr)>;

    void onStatus(int status);
    void onError(const QString& message);
    void onFrame(const QVideoFrame& frame);
    void completeIfReady();
    void startPlaying();
    void attachAudioIfAudible();
    void finishInitialisation(const std::string& error);
    void notify();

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
    VideoControllerState _state;
    bool _loading = false;
    bool _loaded = false;
    bool _firstFrame = false;
    bool _disposed = false;
    bool _wantsPlaying = false;
    int _loads = 0;
    int _loops = 0;
};

class QtVideoControllerFactory final : public VideoControllerFactory {
public:
    std::shared_ptr<VideoController> create(VideoSource source, VideoPlayerOptions options) override {
        return std::make_shared<QtVideoController>(std::move(source), options);
    }
};

}  // namespace kinlo
