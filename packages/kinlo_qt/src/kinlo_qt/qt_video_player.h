#pragma once

#include <QPointer>
#include <QVideoFrame>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kinlo_runtime/platform/video_controller.h"

class QObject;
class QVideoSink;

namespace kinlo {

// A video controller over a GStreamer pipeline of its own; views attach their display sinks (as
// QtVideoSurface) and get every frame, so several views can show one controller.
//
// Initialising loads the media paused and waits for the first frame, so an initialised controller
// always has a picture (the first frame, or the frame at a sought position). Looping is done here:
// a looping video plays as a segment, and at the segment's end a seek to 0 that does not flush
// queues the next loop behind the frames still on their way, on the same timeline, so its first
// frame follows the last one frame interval later. A source that ends instead (no segment) is
// sought back to 0; the views keep the last picture meanwhile, so no empty frame ever shows.
// Sound is decided when the pipeline starts, one turn after initialize(): a muted video opens no
// audio device (that costs more than the first frame); made audible later, it is rebuilt at its
// position. Without background playback, leaving the foreground pauses it, and it
// stays paused on return until the next play().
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

    // Every frame the pipeline delivers, as it arrives on the UI thread (measurements and tests).
    using FrameObserver = std::function<void(const QVideoFrame&)>;
    // The same, with the instant on the pipeline's clock the frame was due to show at: its own
    // timestamp placed on the playback's timeline (none for the picture shown paused).
    using TimedFrameObserver = std::function<void(const QVideoFrame&, std::optional<std::chrono::nanoseconds> due)>;
    void observeFrames(FrameObserver observer);
    void observeFrames(TimedFrameObserver observer) { _frameObserver = std::move(observer); }

    const VideoSource& source() const { return _source; }
    const VideoPlayerOptions& options() const { return _options; }
    // Whether sound goes to an audio sink: the pipeline was made audible (volume above 0) and the
    // media has an audio track.
    bool hasAudioOutput() const;
    // Buffers of sound that reached the audio sink, over all of this controller's pipelines (tests).
    int audioBuffersPlayed() const;
    // How often the media was (re)loaded and looped; a loop never reloads.
    int loads() const { return _loads; }
    int loops() const { return _loops; }
    // How many of these controllers' pipelines exist, the disposed ones not yet torn down included
    // (tests and measurements: a screen that is gone leaves none).
    static int liveMediaPlayers();
    // Returns once the pipelines of disposed controllers are torn down (they go by themselves, off
    // the UI thread): for a module that stops, and at exit.
    static void releaseRetiredPlayers();

    // One load of the media: its pipeline and what its streaming threads share with it.
    struct Stream;

private:
    using Resolve = std::function<void(bool)>;
    using Reject = std::function<void(std::exception_ptr)>;

    enum class Readiness {
        idle,      // no media asked for yet
        opening,   // the pipeline prerolls: the first frame and the preroll's end both needed
        ready,     // initialised
        failed,    // the media cannot be played (_state.error says why)
        disposed,  // every call does nothing from now on
    };
    // A pipeline rebuilt to become audible returns to where the old one was before it shows.
    enum class Restore { none, prerolling, seeking };

    void open();
    void startStream(bool audible);
    void retireStream();
    // The pipeline's reports, on the UI thread through its relay.
    void onFrame(const QVideoFrame& frame, std::optional<std::chrono::nanoseconds> due);
    void onPrerolled();
    void onSegmentDone();
    void onEnd();
    void stopAtEnd();
    void onError(const std::string& message);
    void onDuration();
    void onApplicationState(Qt::ApplicationState state);
    void becomeReady();
    void becomeAudibleIfNeeded();
    void startPlaying();
    // Whether the pipeline took the seek (it then prerolls again). A looping video's seek makes its
    // playback a segment.
    bool seekStream(std::chrono::milliseconds position);
    bool streamSeekable() const;
    // At the end of a segment: the next loop, or the end of the media, after what is queued.
    bool loopSegment();
    bool finishSegment();
    std::chrono::milliseconds streamPosition() const;
    void attachSink(QVideoSink* sink);
    void detachSink(QVideoSink* sink);
    // These call out: each returns false when a callee dropped the controller, which is then gone;
    // the caller returns at once, touching no member.
    [[nodiscard]] bool finishInitialisation(const std::string& error);
    [[nodiscard]] bool notify();

    VideoSource _source;
    VideoPlayerOptions _options;
    // The receiver of the application's signals and of the deferred start; goes with the controller.
    std::unique_ptr<QObject> _context;
    std::unique_ptr<Stream> _stream;
    std::vector<QPointer<QVideoSink>> _displays;
    std::vector<std::pair<Resolve, Reject>> _initWaiters;
    std::map<ListenerId, std::function<void()>> _listeners;
    ListenerId _lastListener = 0;
    TimedFrameObserver _frameObserver;
    QVideoFrame _lastFrame;
    // Everything but `initialized`, which state() reads from the readiness.
    VideoControllerState _state;
    Readiness _readiness = Readiness::idle;
    bool _prerolled = false;
    bool _framed = false;
    bool _wantsPlaying = false;
    bool _ended = false;
    // Left the foreground without background playback: play() waits for the return.
    bool _backgrounded = false;
    Restore _restore = Restore::none;
    // A seek asked for before the pipeline could take one, or the position a rebuild returns to.
    std::optional<std::chrono::milliseconds> _pendingSeek;
    int _audioTracks = 0;
    int _audioBuffersRetired = 0;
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
