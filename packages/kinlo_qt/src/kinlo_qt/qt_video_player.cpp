#include "kinlo_qt/qt_video_player.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>

#include "kinlo_qt/gst_loop_joins.h"
#include "kinlo_qt/gst_runtime.h"
#include "kinlo_qt/qt_file_cache.h"
#include "kinlo_qt/qt_video_surface.h"
#include "kinlo_qt/ui_relay.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kinlo {

using namespace std::chrono_literals;

// What the streaming threads share with the controller. The pipeline holds it until it is
// finalised on the teardown thread, after its streaming threads were joined, so a callback that is
// still running when the controller lets go never touches freed memory. The reports run only on
// the UI thread, in work the relay runs, and the relay is closed before their controller goes.
struct Feed : std::enable_shared_from_this<Feed> {
    struct Reports {
        std::function<void(const QVideoFrame&, std::optional<std::chrono::nanoseconds>)> frame;
        std::function<void()> prerolled;
        std::function<void()> segmentDone;
        std::function<void()> ended;
        std::function<void()> duration;
        std::function<void(const std::string&)> error;
    };
    std::shared_ptr<UiRelay> relay;
    Reports reports;
    std::mutex mutex;
    // One frame waits for the UI thread at most: a busy UI thread skips frames, never queues them.
    QVideoFrame pending;
    std::optional<std::chrono::nanoseconds> pendingDue;
    bool posted = false;
    // The buffer shown as the preroll: playing renders it again.
    GstBuffer* preroll = nullptr;
    // The timestamp of the frame last handed on, so a preroll of the same frame is not sent twice.
    qint64 lastSentUs = -1;
    // Flushing seeks sent: the end of a segment or of the stream reported before the latest one
    // belongs to a playback that seek replaced.
    std::atomic<unsigned> flushes{0};
    gst::LoopJoins joins;
    std::atomic<int> audioBuffers{0};
    ~Feed() {
        if (preroll != nullptr) gst_buffer_unref(preroll);
    }
};

struct QtVideoController::Stream {
    GstElement* pipeline = nullptr;
    GstElement* videoSink = nullptr;
    std::shared_ptr<Feed> feed;
    bool audible = false;
    // Keeps a cache's stream of the media served while the pipeline may read it.
    std::shared_ptr<const void> sourceLease;
    // Playing as a segment, so its end is reported as the segment's and a loop needs no flush.
    bool segmented = false;
};

namespace {

std::atomic<int> livePipelines{0};

// A video's decoded frames are freed on GStreamer's streaming threads, into glibc arenas that keep
// the pages: without handing them back, each exercise left raised the resident memory by tens of MB
// that were free. Once for the pipelines let go within half a second, after the last frame a view
// showed has gone with its scene graph node too. Tied to the application of the moment: one that
// went with a trim pending leaves none pending for the next.
void returnFreedMemorySoon() {
#ifdef __GLIBC__
    static QPointer<QCoreApplication> pendingIn;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || pendingIn == app) return;
    pendingIn = app;
    QTimer::singleShot(500ms, app, [] {
        pendingIn = nullptr;
        malloc_trim(0);
    });
#endif
}

// Decoded frames (hundreds of kB to a few MB each) come and go on the streaming threads. glibc's
// mmap threshold rises to the size of the largest block freed, up to 32 MB, so after the first
// frames they are taken from the threads' arenas, whose freed pages stay resident: the floor rose
// with every video played until a trim. A fixed threshold keeps blocks of that size in mappings of
// their own, handed back the moment they are freed. Once, with the first controller.
void keepLargeBlocksMapped() {
#ifdef __GLIBC__
    static const bool set = [] { return mallopt(M_MMAP_THRESHOLD, 256 * 1024) == 1; }();
    (void)set;
#endif
}

// playbin's flags; their type is not in its public headers. No subtitles, no visualisation.
constexpr guint kPlayVideo = 1U << 0;
constexpr guint kPlayAudio = 1U << 1;
constexpr guint kPlaySoftVolume = 1U << 4;

QVideoFrameFormat::PixelFormat pixelFormatOf(GstVideoFormat format) {
    switch (format) {
    case GST_VIDEO_FORMAT_I420:
        return QVideoFrameFormat::Format_YUV420P;
    case GST_VIDEO_FORMAT_NV12:
        return QVideoFrameFormat::Format_NV12;
    default:
        return QVideoFrameFormat::Format_Invalid;
    }
}

QVideoFrameFormat frameFormatOf(const GstVideoInfo& info) {
    QVideoFrameFormat format(QSize(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info)),
                             pixelFormatOf(GST_VIDEO_INFO_FORMAT(&info)));
    switch (info.colorimetry.matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT709:
        format.setColorSpace(QVideoFrameFormat::ColorSpace_BT709);
        break;
    case GST_VIDEO_COLOR_MATRIX_BT2020:
        format.setColorSpace(QVideoFrameFormat::ColorSpace_BT2020);
        break;
    default:
        format.setColorSpace(QVideoFrameFormat::ColorSpace_BT601);
        break;
    }
    format.setColorRange(info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255 ? QVideoFrameFormat::ColorRange_Full
                                                                               : QVideoFrameFormat::ColorRange_Video);
    return format;
}

// Row by row where the strides differ: the decoder pads its rows to its own alignment, Qt to its.
void copyPlane(const GstVideoFrame& from, QVideoFrame& to, int plane) {
    const auto* source = static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&from, plane));
    const int sourceStride = GST_VIDEO_FRAME_PLANE_STRIDE(&from, plane);
    uchar* target = to.bits(plane);
    const int targetStride = to.bytesPerLine(plane);
    if (source == nullptr || target == nullptr || targetStride <= 0) return;
    // The plane's first component gives its rows: I420's planes hold one each, NV12's second both.
    const int rows = std::min(GST_VIDEO_FRAME_COMP_HEIGHT(&from, plane), to.mappedBytes(plane) / targetStride);
    if (sourceStride == targetStride) {
        std::memcpy(target, source, static_cast<std::size_t>(rows) * targetStride);
        return;
    }
    const auto row = static_cast<std::size_t>(std::min(sourceStride, targetStride));
    for (int y = 0; y < rows; ++y) std::memcpy(target + y * targetStride, source + y * sourceStride, row);
}

// A copy of the sample's picture: the decoder gets its buffer back at once, and the frame lives as
// long as a view needs it. Invalid when the caps are not a format Qt draws.
QVideoFrame copyFrame(GstSample* sample) {
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps)) return {};
    const QVideoFrameFormat format = frameFormatOf(info);
    if (format.pixelFormat() == QVideoFrameFormat::Format_Invalid) return {};
    GstVideoFrame source;
    if (!gst_video_frame_map(&source, &info, buffer, GST_MAP_READ)) return {};
    QVideoFrame frame(format);
    if (frame.map(QVideoFrame::WriteOnly)) {
        for (int plane = 0; plane < frame.planeCount(); ++plane) copyPlane(source, frame, plane);
        frame.unmap();
    } else {
        frame = {};
    }
    gst_video_frame_unmap(&source);
    if (frame.isValid() && GST_BUFFER_PTS_IS_VALID(buffer)) {
        const qint64 startUs = static_cast<qint64>(GST_BUFFER_PTS(buffer) / GST_USECOND);
        frame.setStartTime(startUs);
        if (GST_BUFFER_DURATION_IS_VALID(buffer))
            frame.setEndTime(startUs + static_cast<qint64>(GST_BUFFER_DURATION(buffer) / GST_USECOND));
    }
    return frame;
}

// Streaming thread: the newest frame replaces one not yet taken; only the first one waiting posts.
void deliver(const std::shared_ptr<Feed>& feed, QVideoFrame frame, std::optional<std::chrono::nanoseconds> due) {
    if (!frame.isValid()) return;
    {
        const std::lock_guard lock(feed->mutex);
        feed->lastSentUs = frame.startTime();
        feed->pending = std::move(frame);
        feed->pendingDue = due;
        if (feed->posted) return;
        feed->posted = true;
    }
    feed->relay->post([feed] {
        QVideoFrame taken;
        std::optional<std::chrono::nanoseconds> due;
        {
            const std::lock_guard lock(feed->mutex);
            taken = std::exchange(feed->pending, {});
            due = std::exchange(feed->pendingDue, std::nullopt);
            feed->posted = false;
        }
        feed->reports.frame(taken, due);
    });
}

// When the sample's frame is due on the pipeline's clock: its running time (which a segment's loops
// carry on) from the sink's base time.
std::optional<std::chrono::nanoseconds> dueOf(GstAppSink* sink, GstSample* sample) {
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstSegment* segment = gst_sample_get_segment(sample);
    if (buffer == nullptr || segment == nullptr || !GST_BUFFER_PTS_IS_VALID(buffer)) return std::nullopt;
    const GstClockTime running = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    if (!GST_CLOCK_TIME_IS_VALID(running)) return std::nullopt;
    return std::chrono::nanoseconds(gst_element_get_base_time(GST_ELEMENT(sink)) + running);
}

Feed& feedOf(gpointer data) { return *static_cast<Feed*>(data); }

std::shared_ptr<Feed> sharedFeed(gpointer data) { return feedOf(data).shared_from_this(); }

GstFlowReturn onPrerollSample(GstAppSink* sink, gpointer data) {
    GstSample* sample = gst_app_sink_pull_preroll(sink);
    if (sample == nullptr) return GST_FLOW_OK;
    Feed& feed = feedOf(data);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    bool shown = false;
    {
        const std::lock_guard lock(feed.mutex);
        gst_buffer_replace(&feed.preroll, buffer);
        // A seek to the frame on show (the one that starts a loop's segment) prerolls it again.
        shown = buffer != nullptr && GST_BUFFER_PTS_IS_VALID(buffer) &&
                static_cast<qint64>(GST_BUFFER_PTS(buffer) / GST_USECOND) == feed.lastSentUs;
    }
    if (!shown) deliver(sharedFeed(data), copyFrame(sample), std::nullopt);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

GstFlowReturn onSample(GstAppSink* sink, gpointer data) {
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (sample == nullptr) return GST_FLOW_OK;
    Feed& feed = feedOf(data);
    bool shown = false;
    {
        const std::lock_guard lock(feed.mutex);
        shown = feed.preroll != nullptr && feed.preroll == gst_sample_get_buffer(sample);
        if (shown) gst_buffer_replace(&feed.preroll, nullptr);
    }
    if (!shown) deliver(sharedFeed(data), copyFrame(sample), dueOf(sink, sample));
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

std::string errorText(GstMessage* message) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    std::string text = error != nullptr && error->message != nullptr ? error->message : "";
    g_clear_error(&error);
    g_free(debug);
    return text.empty() ? "the media cannot be played" : text;
}

// Streaming threads (and the UI thread, for what a state change posts): everything goes on through
// the relay and nothing is kept on the bus. A dropped message is the handler's to unref: each holds
// its source, and one left would keep the pipeline from being finalised.
GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
    const std::shared_ptr<Feed> feed = sharedFeed(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
        feed->relay->post([feed, text = errorText(message)] { feed->reports.error(text); });
        break;
    case GST_MESSAGE_EOS:
        feed->relay->post([feed, flushes = feed->flushes.load()] {
            if (flushes == feed->flushes.load()) feed->reports.ended();
        });
        break;
    case GST_MESSAGE_SEGMENT_DONE:
        feed->relay->post([feed, flushes = feed->flushes.load()] {
            if (flushes == feed->flushes.load()) feed->reports.segmentDone();
        });
        break;
    case GST_MESSAGE_ASYNC_DONE:
        feed->relay->post([feed] { feed->reports.prerolled(); });
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        feed->relay->post([feed] { feed->reports.duration(); });
        break;
    default:
        break;
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

GstPadProbeReturn countAudioBuffer(GstPad*, GstPadProbeInfo*, gpointer data) {
    ++feedOf(data).audioBuffers;
    return GST_PAD_PROBE_OK;
}

void releaseFeed(gpointer data) { delete static_cast<std::shared_ptr<Feed>*>(data); }

void pipelineFinalised(gpointer, GObject*) { --livePipelines; }

GstElement* makeVideoSink(Feed& feed) {
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (sink == nullptr) return nullptr;
    GstCaps* caps = gst_caps_from_string("video/x-raw, format=(string){ I420, NV12 }");
    g_object_set(sink, "caps", caps, "sync", TRUE, "enable-last-sample", FALSE, "qos", TRUE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = onPrerollSample;
    callbacks.new_sample = onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &feed, nullptr);
    return sink;
}

// The sound server's sink, or one that keeps time without a device; its buffers are counted.
GstElement* makeCountedAudioSink(Feed& feed) {
    GstElement* sink = gst::makeAudioSink();
    if (GstPad* pad = gst_element_get_static_pad(sink, "sink")) {
        gst_pad_add_probe(pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                          countAudioBuffer, &feed, nullptr);
        gst_object_unref(pad);
    }
    return sink;
}

std::string uriOf(const VideoSource& source) {
    const QString location = QString::fromStdString(source.location);
    const QUrl url = source.kind == VideoSource::Kind::file ? QUrl::fromLocalFile(location)
                                                            : QUrl(location, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty() || url.scheme().isEmpty()) return {};
    return url.toString(QUrl::FullyEncoded).toStdString();
}

// A network video that a file cache of this process holds or downloads is read from that cache,
// so its bytes cross the network once, loops included.
PlayableSource playableOf(const VideoSource& source) {
    if (source.kind == VideoSource::Kind::network) {
        if (std::optional<PlayableSource> cached = QtFileCache::playableFor(source.location)) return std::move(*cached);
    }
    return {uriOf(source), nullptr};
}

}  // namespace

int QtVideoController::liveMediaPlayers() { return livePipelines.load(); }

void QtVideoController::releaseRetiredPlayers() {
    gst::drainRetired();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

QtVideoController::QtVideoController(VideoSource source, VideoPlayerOptions options)
    : _source(std::move(source)), _options(options), _context(std::make_unique<QObject>()) {
    gst::ensureInitialised();
    keepLargeBlocksMapped();
    // Only a change of the application's state counts: a window system without focus (tests,
    // kiosks) reports the application inactive from the start.
    if (!_options.allowBackgroundPlayback && qGuiApp != nullptr) {
        QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, _context.get(),
                         [this](Qt::ApplicationState state) { onApplicationState(state); });
    }
}

QtVideoController::~QtVideoController() { dispose(); }

Task<void> QtVideoController::initialize() {
    if (disposed()) throw VideoError("the video controller was disposed");
    if (_readiness == Readiness::ready) co_return;
    Callback<bool> ready([this](Resolve resolve, Reject reject) {
        _initWaiters.emplace_back(std::move(resolve), std::move(reject));
        if (_readiness == Readiness::opening) return;
        if (_readiness == Readiness::failed) {
            (void)finishInitialisation(_state.error);
            return;
        }
        open();
    });
    co_await ready;
}

void QtVideoController::open() {
    if (uriOf(_source).empty()) {
        _readiness = Readiness::failed;
        _state.error = "not a playable location: " + _source.location;
        (void)finishInitialisation(_state.error);
        return;
    }
    _readiness = Readiness::opening;
    // One turn later: a volume set right after initialize() decides whether sound is wired at all.
    QTimer::singleShot(0, _context.get(), [this] {
        if (_readiness == Readiness::opening && !_stream) startStream(_state.volume > 0.0);
    });
}

void QtVideoController::startStream(bool audible) {
    auto feed = std::make_shared<Feed>();
    feed->relay = UiRelay::create();
    feed->reports = {[this](const QVideoFrame& frame, std::optional<std::chrono::nanoseconds> due) { onFrame(frame, due); },
                     [this] { onPrerolled(); }, [this] { onSegmentDone(); }, [this] { onEnd(); },
                     [this] { onDuration(); },
                     [this](const std::string& message) { onError(message); }};
    GstElement* pipeline = gst_element_factory_make("playbin", nullptr);
    GstElement* videoSink = pipeline != nullptr ? makeVideoSink(*feed) : nullptr;
    if (pipeline == nullptr || videoSink == nullptr) {
        if (pipeline != nullptr) gst_object_unref(gst_object_ref_sink(pipeline));
        feed->relay->post([this] { onError("GStreamer's playback elements are missing"); });
        _stream = std::make_unique<Stream>(Stream{nullptr, nullptr, feed, false, nullptr});
        return;
    }
    gst_object_ref_sink(pipeline);
    ++livePipelines;
    g_object_weak_ref(G_OBJECT(pipeline), pipelineFinalised, nullptr);
    feed->joins.attach(pipeline);
    // The pipeline keeps the feed until it is finalised, after its streaming threads are joined.
    g_object_set_data_full(G_OBJECT(pipeline), "kinlo-feed", new std::shared_ptr<Feed>(feed), releaseFeed);
    const PlayableSource playable = playableOf(_source);
    g_object_set(pipeline, "uri", playable.uri.c_str(), "video-sink", videoSink, "flags",
                 audible ? kPlayVideo | kPlayAudio | kPlaySoftVolume : kPlayVideo, nullptr);
    if (audible) g_object_set(pipeline, "audio-sink", makeCountedAudioSink(*feed), "volume", _state.volume, nullptr);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, onBusMessage, feed.get(), nullptr);
    gst_object_unref(bus);
    _stream = std::make_unique<Stream>(Stream{pipeline, videoSink, feed, audible, playable.lease});
    ++_loads;
    _prerolled = false;
    // Asynchronous: the first frame and the preroll's end come through the relay. A failure to
    // start is posted on the bus as an error too.
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
}

// The relay first, so nothing more of this pipeline reaches the controller; then its streaming
// threads are stopped and joined off the UI thread.
void QtVideoController::retireStream() {
    if (!_stream) return;
    const std::unique_ptr<Stream> stream = std::move(_stream);
    _audioBuffersRetired += stream->feed->audioBuffers.load();
    stream->feed->relay->close();
    if (stream->videoSink != nullptr) {
        GstAppSinkCallbacks none{};
        gst_app_sink_set_callbacks(GST_APP_SINK(stream->videoSink), &none, nullptr, nullptr);
    }
    gst::retire(stream->pipeline);
    returnFreedMemorySoon();
}

void QtVideoController::observeFrames(FrameObserver observer) {
    if (!observer) {
        _frameObserver = nullptr;
        return;
    }
    _frameObserver = [observer = std::move(observer)](const QVideoFrame& frame, std::optional<std::chrono::nanoseconds>) {
        observer(frame);
    };
}

void QtVideoController::onFrame(const QVideoFrame& frame, std::optional<std::chrono::nanoseconds> due) {
    // A rebuilt pipeline shows nothing before it is back where the old one was.
    if (_restore != Restore::none) return;
    if (_frameObserver) {
        const std::weak_ptr<const bool> alive = _alive;
        _frameObserver(frame, due);
        if (alive.expired()) return;
    }
    if (disposed()) return;
    _lastFrame = frame;
    for (const QPointer<QVideoSink>& display : _displays) {
        if (display) display->setVideoFrame(frame);
    }
    if (_readiness == Readiness::opening && !_framed) {
        const QSize size = frame.size();
        if (size.height() > 0) _state.aspectRatio = static_cast<double>(size.width()) / size.height();
        _framed = true;
        if (_prerolled) becomeReady();
    }
}

void QtVideoController::onPrerolled() {
    if (disposed()) return;
    _prerolled = true;
    if (_restore == Restore::prerolling) {
        _restore = Restore::seeking;
        // A seek taken prerolls again; one refused leaves the pipeline where it is.
        if (seekStream(*std::exchange(_pendingSeek, std::nullopt))) return;
    }
    if (_restore == Restore::seeking) {
        _restore = Restore::none;
        if (_wantsPlaying && !_backgrounded) startPlaying();
        return;
    }
    if (_pendingSeek && seekStream(*std::exchange(_pendingSeek, std::nullopt))) return;
    if (_readiness != Readiness::opening || !_stream || _stream->pipeline == nullptr) return;
    g_object_get(_stream->pipeline, "n-audio", &_audioTracks, nullptr);
    onDuration();
    if (_framed) becomeReady();
}

void QtVideoController::becomeReady() {
    _readiness = Readiness::ready;
    if (!finishInitialisation({})) return;
    if (_readiness != Readiness::ready) return;
    if (_wantsPlaying && !_backgrounded) startPlaying();
    becomeAudibleIfNeeded();
}

// The demuxer is through the segment while its last frames are still on their way to the sink.
void QtVideoController::onSegmentDone() {
    if (disposed() || _readiness != Readiness::ready || !_stream || _stream->pipeline == nullptr) return;
    if (_state.looping) {
        ++_loops;
        if (!loopSegment()) seekStream(0ms);
        return;
    }
    if (!finishSegment()) stopAtEnd();
}

void QtVideoController::onEnd() {
    if (disposed() || _readiness != Readiness::ready) return;
    // A source that ends without a segment (looping was switched on while it played, or it takes
    // none) loops by seeking back, which takes the segment from then on.
    if (_state.looping) {
        ++_loops;
        seekStream(0ms);
        return;
    }
    stopAtEnd();
}

void QtVideoController::stopAtEnd() {
    _ended = true;
    _wantsPlaying = false;
    gst_element_set_state(_stream->pipeline, GST_STATE_PAUSED);
    _state.playing = false;
    (void)notify();
}

void QtVideoController::onError(const std::string& message) {
    if (disposed()) return;
    _state.error = message;
    // Once ready, the picture it has stays; the error is still reported to the listeners.
    if (_readiness == Readiness::opening) {
        _readiness = Readiness::failed;
        retireStream();
        (void)finishInitialisation(_state.error);
        return;
    }
    // A rebuilt pipeline that failed shows the picture the old one left.
    _restore = Restore::none;
    _state.playing = false;
    (void)notify();
}

void QtVideoController::onDuration() {
    if (disposed() || !_stream || _stream->pipeline == nullptr) return;
    gint64 duration = 0;
    if (!gst_element_query_duration(_stream->pipeline, GST_FORMAT_TIME, &duration) || duration <= 0) return;
    const auto ms = std::chrono::milliseconds(duration / GST_MSECOND);
    if (ms == _state.duration) return;
    _state.duration = ms;
    // During initialisation the readiness tells the listeners.
    if (_readiness == Readiness::ready) (void)notify();
}

void QtVideoController::onApplicationState(Qt::ApplicationState state) {
    if (disposed()) return;
    _backgrounded = state != Qt::ApplicationActive;
    // Paused, its clock stopped with it; back in front it waits for play().
    if (_backgrounded) pause();
}

// A pipeline built muted has no audio branch: made audible, a video with sound is rebuilt and
// returns to where it was before it shows anything.
void QtVideoController::becomeAudibleIfNeeded() {
    if (_readiness != Readiness::ready || _state.volume == 0.0 || !_stream || _stream->audible ||
        _audioTracks == 0) {
        return;
    }
    _pendingSeek = streamPosition();
    _state.position = *_pendingSeek;
    _restore = Restore::prerolling;
    retireStream();
    startStream(true);
}

void QtVideoController::startPlaying() {
    if (!_stream || _stream->pipeline == nullptr) return;
    if (_ended) {
        _ended = false;
        seekStream(0ms);
    } else if (_state.looping && !_stream->segmented && streamSeekable()) {
        // Where it stands: the frame on show prerolls again and is not sent twice.
        seekStream(streamPosition());
    }
    gst_element_set_state(_stream->pipeline, GST_STATE_PLAYING);
    if (_state.playing) return;
    _state.playing = true;
    (void)notify();
}

bool QtVideoController::seekStream(std::chrono::milliseconds position) {
    if (!_stream || _stream->pipeline == nullptr) return false;
    // Accurate: a paused seek shows the frame at the position, not the key frame before it.
    auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (_state.looping) flags = static_cast<GstSeekFlags>(flags | GST_SEEK_FLAG_SEGMENT);
    ++_stream->feed->flushes;
    const bool taken = gst_element_seek_simple(_stream->pipeline, GST_FORMAT_TIME, flags,
                                               static_cast<gint64>(position.count()) * GST_MSECOND) != FALSE;
    if (taken) _stream->segmented = _state.looping;
    return taken;
}

// A source that cannot seek (a server without ranges) fails the stream on any seek it is sent.
bool QtVideoController::streamSeekable() const {
    GstQuery* query = gst_query_new_seeking(GST_FORMAT_TIME);
    gboolean seekable = FALSE;
    if (gst_element_query(_stream->pipeline, query)) gst_query_parse_seeking(query, nullptr, &seekable, nullptr, nullptr);
    gst_query_unref(query);
    return seekable != FALSE;
}

// Not flushing: the frames still queued play out, and the next loop's running time carries on
// from the segment's end.
bool QtVideoController::loopSegment() {
    _stream->feed->joins.expectJoin();
    return gst_element_seek(_stream->pipeline, 1.0, GST_FORMAT_TIME, GST_SEEK_FLAG_SEGMENT, GST_SEEK_TYPE_SET, 0,
                            GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE) != FALSE;
}

// Looping switched off during the segment: a seek to the end, not flushing, ends the stream behind
// the frames still queued, and the end of stream stops it there.
bool QtVideoController::finishSegment() {
    gint64 duration = 0;
    if (!gst_element_query_duration(_stream->pipeline, GST_FORMAT_TIME, &duration) || duration <= 0) return false;
    _stream->feed->joins.expectJoin();
    const bool taken = gst_element_seek(_stream->pipeline, 1.0, GST_FORMAT_TIME, GST_SEEK_FLAG_NONE, GST_SEEK_TYPE_SET,
                                        duration, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE) != FALSE;
    if (taken) _stream->segmented = false;
    return taken;
}

std::chrono::milliseconds QtVideoController::streamPosition() const {
    if (_pendingSeek) return *_pendingSeek;
    // A rebuilt pipeline reports its own position only once it is back.
    gint64 position = 0;
    if (!_stream || _stream->pipeline == nullptr || _restore != Restore::none ||
        !gst_element_query_position(_stream->pipeline, GST_FORMAT_TIME, &position) || position < 0) {
        return _state.position;
    }
    return std::chrono::milliseconds(position / GST_MSECOND);
}

bool QtVideoController::finishInitialisation(const std::string& error) {
    const std::weak_ptr<const bool> alive = _alive;
    auto waiters = std::exchange(_initWaiters, {});
    if (!notify()) return false;
    for (auto& [resolve, reject] : waiters) {
        if (error.empty()) {
            resolve(true);
        } else {
            reject(std::make_exception_ptr(VideoError(error)));
        }
        if (alive.expired()) return false;
    }
    return true;
}

void QtVideoController::setLooping(bool looping) {
    if (disposed()) return;
    _state.looping = looping;
    (void)notify();
}

void QtVideoController::setVolume(double volume) {
    if (disposed()) return;
    _state.volume = std::clamp(volume, 0.0, 1.0);
    if (_stream && _stream->audible && _stream->pipeline != nullptr)
        g_object_set(_stream->pipeline, "volume", _state.volume, nullptr);
    becomeAudibleIfNeeded();
    (void)notify();
}

void QtVideoController::play() {
    if (disposed() || _backgrounded) return;
    _wantsPlaying = true;
    // Before the first frame the pipeline prerolls; it starts once that is done.
    if (_readiness == Readiness::ready && _restore == Restore::none) startPlaying();
}

void QtVideoController::pause() {
    if (disposed()) return;
    _wantsPlaying = false;
    if (_readiness != Readiness::ready || !_stream || _stream->pipeline == nullptr) return;
    _state.position = streamPosition();
    gst_element_set_state(_stream->pipeline, GST_STATE_PAUSED);
    if (!_state.playing) return;
    _state.playing = false;
    (void)notify();
}

void QtVideoController::seekTo(std::chrono::milliseconds position) {
    if (disposed()) return;
    // A seek to the very end decodes nothing and the picture stays as it was; just short of it the
    // last frame shows.
    if (_state.duration.count() > 0) position = std::min(position, _state.duration - 1ms);
    position = std::max(position, 0ms);
    _state.position = position;
    _ended = false;
    // The pipeline takes seeks once prerolled; one asked for earlier waits for that.
    if (_readiness == Readiness::ready && _restore == Restore::none) {
        seekStream(position);
    } else {
        _pendingSeek = position;
    }
    (void)notify();
}

VideoControllerState QtVideoController::state() const {
    VideoControllerState s = _state;
    s.initialized = _readiness == Readiness::ready;
    if (s.initialized) s.position = streamPosition();
    return s;
}

bool QtVideoController::hasAudioOutput() const { return _stream && _stream->audible && _audioTracks > 0; }

int QtVideoController::audioBuffersPlayed() const {
    return _audioBuffersRetired + (_stream ? _stream->feed->audioBuffers.load() : 0);
}

VideoController::ListenerId QtVideoController::addListener(std::function<void()> onChange) {
    if (disposed()) return 0;
    _listeners.emplace(++_lastListener, std::move(onChange));
    return _lastListener;
}

void QtVideoController::removeListener(ListenerId id) { _listeners.erase(id); }

// Only this adapter's surfaces hold something this controller can draw on.
void QtVideoController::attachSurface(VideoSurface& surface) {
    if (auto* qt = dynamic_cast<QtVideoSurface*>(&surface)) attachSink(qt->sink());
}

void QtVideoController::detachSurface(VideoSurface& surface) {
    if (auto* qt = dynamic_cast<QtVideoSurface*>(&surface)) detachSink(qt->sink());
}

void QtVideoController::attachSink(QVideoSink* sink) {
    if (disposed() || sink == nullptr) return;
    if (std::find(_displays.begin(), _displays.end(), sink) == _displays.end()) _displays.emplace_back(sink);
    if (_lastFrame.isValid()) sink->setVideoFrame(_lastFrame);
}

void QtVideoController::detachSink(QVideoSink* sink) {
    std::erase_if(_displays, [sink](const QPointer<QVideoSink>& d) { return d.isNull() || d == sink; });
}

bool QtVideoController::notify() {
    const std::weak_ptr<const bool> alive = _alive;
    // A copy: a listener may add or remove listeners; one removed meanwhile is skipped.
    const auto listeners = _listeners;
    for (const auto& [id, fn] : listeners) {
        if (!_listeners.contains(id)) continue;
        fn();
        if (alive.expired()) return false;
    }
    return true;
}

void QtVideoController::dispose() {
    if (disposed()) return;
    _readiness = Readiness::disposed;
    _listeners.clear();
    _displays.clear();
    _frameObserver = nullptr;
    retireStream();
    _context.reset();
    _lastFrame = {};
    // Last: a waiter may drop the controller when it resumes.
    auto waiters = std::exchange(_initWaiters, {});
    const std::weak_ptr<const bool> alive = _alive;
    for (auto& [resolve, reject] : waiters) {
        reject(std::make_exception_ptr(VideoError("the video controller was disposed")));
        if (alive.expired()) return;
    }
}

}  // namespace kinlo
