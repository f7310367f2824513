#include "kinlo_qt/qt_video_player.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaPlayer>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>
#include <algorithm>
#include <vector>

#include "kinlo_qt/qt_video_surface.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kinlo {

using namespace std::chrono_literals;

namespace {
int liveVideoPlayers = 0;
bool trimPending = false;

// A video's decoded frames are freed on GStreamer's streaming threads, into glibc arenas that keep
// the pages: without handing them back, each exercise left raised the resident memory by tens of MB
// that were free. Once for the players deleted within half a second, after the last frame a view
// showed has gone with its scene graph node too.
void returnFreedMemorySoon() {
#ifdef __GLIBC__
    if (trimPending || QCoreApplication::instance() == nullptr) return;
    trimPending = true;
    QTimer::singleShot(500ms, QCoreApplication::instance(), [] {
        trimPending = false;
        malloc_trim(0);
    });
#endif
}

// Decoded frames (hundreds of kB to a few MB each) come and go on the decoder's threads. glibc's
// mmap threshold rises to the size of the largest block freed, up to 32 MB, so after the first
// frames they are taken from the threads' arenas, whose freed pages stay resident: the floor rose
// with every video played until a trim. A fixed threshold keeps blocks of that size in mappings of
// their own, handed back the moment they are freed. Once, with the first player.
void keepLargeBlocksMapped() {
#ifdef __GLIBC__
    static const bool set = [] { return mallopt(M_MMAP_THRESHOLD, 256 * 1024) == 1; }();
    (void)set;
#endif
}

// The players' own video sinks live on a thread of their own. Qt 6.4's GStreamer sink hands each
// frame (and each format change) to its sink's thread and waits for it there, up to 300 ms, while
// holding the pipeline's lock; a player paused, stopped or deleted on the UI thread takes that lock.
// With the sinks on the UI thread, a page that went while the UI thread was busy building the next
// one held it for one or more of those timeouts. Their frames reach the UI thread queued.
QObject* sinkThreadAnchor() {
    static QObject* anchor = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("kinlo video sinks"));
        thread->start();
        auto* object = new QObject;
        object->moveToThread(thread);
        // Before the application goes: the thread ends after the sinks left for deletion on it went.
        qAddPostRoutine([] {
            QThread* t = sinkThreadAnchor()->thread();
            QMetaObject::invokeMethod(sinkThreadAnchor(), &QObject::deleteLater);
            t->quit();
            t->wait();
            delete t;
        });
        return object;
    }();
    return anchor;
}

QVideoSink* makeSinkOffTheUiThread() {
    QVideoSink* sink = nullptr;
    QMetaObject::invokeMethod(sinkThreadAnchor(), [&sink] { sink = new QVideoSink; }, Qt::BlockingQueuedConnection);
    return sink;
}

// Deleting a player tears its pipeline down on the UI thread: tens of ms on a loaded machine (its
// decoder's threads are joined). A page that goes is mostly replaced by one that opens a video, so
// the player it leaves is paused, silent, and deleted once no controller is opening its media,
// rather than before the next page's first frame; at the latest after a second.
constexpr auto kRetirementGrace = 150ms;
constexpr auto kLongestRetirement = 1000ms;
int openingControllers = 0;

struct Retired {
    QObject* media;
    std::chrono::steady_clock::time_point since;
};

// Never destroyed: the application's destructor still reads it, after the statics made later.
std::vector<Retired>& retired() {
    static auto* media = new std::vector<Retired>;
    return *media;
}

void deleteRetired(QObject* media, bool now) {
    const auto found =
        std::find_if(retired().begin(), retired().end(), [media](const Retired& r) { return r.media == media; });
    if (found == retired().end()) return;
    retired().erase(found);
    if (now) {
        delete media;
    } else {
        media->deleteLater();
    }
}

void retire(QObject* media, QMediaPlayer* player) {
    static const bool releasedAtExit = [] {
        qAddPostRoutine(QtVideoController::releaseRetiredPlayers);
        return true;
    }();
    (void)releasedAtExit;
    retired().push_back({media, std::chrono::steady_clock::now()});
    // Asynchronous: with the sink off the UI thread nothing here waits for the pipeline.
    if (player->playbackState() == QMediaPlayer::PlayingState) player->pause();
    QTimer::singleShot(kRetirementGrace, media, [media] {
        if (openingControllers == 0) deleteRetired(media, false);
    });
    QTimer::singleShot(kLongestRetirement, media, [media] { deleteRetired(media, false); });
}

// The last controller that was opening is done: the players that waited for that go.
void noneOpening() {
    const auto now = std::chrono::steady_clock::now();
    const auto due = retired();
    for (const Retired& r : due) {
        if (now - r.since >= kRetirementGrace) deleteRetired(r.media, false);
    }
}

// A controller's media objects: the player and its audio output as children, the sink on the
// sinks' thread, which goes there only once the player (and its pipeline) no longer uses it.
class MediaObjects final : public QObject {
public:
    MediaObjects() : player(new QMediaPlayer(this)), sink(makeSinkOffTheUiThread()) {
        keepLargeBlocksMapped();
        ++liveVideoPlayers;
        player->setVideoSink(sink);
    }
    ~MediaObjects() override {
        delete player;
        sink->deleteLater();
        --liveVideoPlayers;
        returnFreedMemorySoon();
    }
    MediaObjects(const MediaObjects&) = delete;
    MediaObjects& operator=(const MediaObjects&) = delete;

    // The player first: it starts the media integration on this thread.
    QMediaPlayer* const player;
    QVideoSink* const sink;
};
}  // namespace

int QtVideoController::liveMediaPlayers() { return liveVideoPlayers; }

void QtVideoController::releaseRetiredPlayers() {
    while (!retired().empty()) deleteRetired(retired().front().media, true);
}

void QtVideoController::setReadiness(Readiness readiness) {
    const bool wasOpening = opening();
    _readiness = readiness;
    if (wasOpening == opening()) return;
    if (!wasOpening) {
        ++openingControllers;
    } else if (--openingControllers == 0) {
        noneOpening();
    }
}

QtVideoController::QtVideoController(VideoSource source, VideoPlayerOptions options)
    : _source(std::move(source)), _options(options) {
    // The context owns the media objects; connections use it as their receiver.
    auto media = std::make_unique<MediaObjects>();
    _player = media->player;
    _sink = media->sink;
    _context = std::move(media);
    const std::weak_ptr<const bool> alive = _alive;
    QObject::connect(_player, &QMediaPlayer::mediaStatusChanged, _context.get(),
                     [this](QMediaPlayer::MediaStatus status) { onStatus(status); });
    QObject::connect(_player, &QMediaPlayer::errorOccurred, _context.get(),
                     [this](QMediaPlayer::Error, const QString& message) { onError(message); });
    QObject::connect(_player, &QMediaPlayer::playbackStateChanged, _context.get(), [this](QMediaPlayer::PlaybackState s) {
        _state.playing = s == QMediaPlayer::PlayingState;
        (void)notify();
    });
    QObject::connect(_player, &QMediaPlayer::durationChanged, _context.get(), [this](qint64 duration) {
        _state.duration = std::chrono::milliseconds(duration);
        (void)notify();
    });
    QObject::connect(_player, &QMediaPlayer::hasAudioChanged, _context.get(), [this](bool available) {
        if (available && _readiness == Readiness::ready && _wantsPlaying) attachAudioIfAudible();
    });
    // Queued from the sinks' thread: a frame may arrive after the controller went, which the
    // disconnection in dispose() does not recall.
    QObject::connect(_sink, &QVideoSink::videoFrameChanged, _context.get(), [this, alive](const QVideoFrame& frame) {
        if (!alive.expired()) onFrame(frame);
    });
}

QtVideoController::~QtVideoController() { dispose(); }

Task<void> QtVideoController::initialize() {
    if (disposed()) throw VideoError("the video controller was disposed");
    if (_readiness == Readiness::ready) co_return;
    Callback<bool> ready([this](Resolve resolve, Reject reject) {
        _initWaiters.emplace_back(std::move(resolve), std::move(reject));
        if (opening()) return;
        if (_readiness == Readiness::failed) {
            (void)finishInitialisation(_state.error);
            return;
        }
        const QString location = QString::fromStdString(_source.location);
        const QUrl url = _source.kind == VideoSource::Kind::file ? QUrl::fromLocalFile(location)
                                                                 : QUrl(location, QUrl::StrictMode);
        if (!url.isValid() || url.isEmpty()) {
            setReadiness(Readiness::failed);
            _state.error = "not a playable location: " + _source.location;
            (void)finishInitialisation(_state.error);
            return;
        }
        setReadiness(Readiness::opening);
        _player->setSource(url);
        // Pausing at once prerolls while the media loads, which puts the first frame on the sink
        // sooner than waiting for the loaded status first.
        _player->pause();
    });
    co_await ready;
}

void QtVideoController::onStatus(int status) {
    switch (static_cast<QMediaPlayer::MediaStatus>(status)) {
    case QMediaPlayer::LoadingMedia:
        ++_loads;
        break;
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        arrived(Readiness::loaded, Readiness::framed);
        break;
    case QMediaPlayer::EndOfMedia:
        if (_state.looping) {
            ++_loops;
            _player->setPosition(0);
            _player->play();
        }
        break;
    case QMediaPlayer::InvalidMedia:
        onError(_player->errorString().isEmpty() ? QStringLiteral("the media cannot be played") : _player->errorString());
        break;
    default:
        break;
    }
}

void QtVideoController::onError(const QString& message) {
    if (disposed()) return;
    _state.error = message.isEmpty() ? "the media cannot be played" : message.toStdString();
    // Once ready, the picture it has stays; the error is still reported to the listeners.
    if (opening()) {
        setReadiness(Readiness::failed);
        if (!finishInitialisation(_state.error)) return;
    } else {
        (void)notify();
    }
}

void QtVideoController::onFrame(const QVideoFrame& frame) {
    if (_frameObserver) {
        const std::weak_ptr<const bool> alive = _alive;
        _frameObserver(frame);
        if (alive.expired()) return;
    }
    if (disposed()) return;
    // An empty frame would blank the views (the flash of a reload); they keep the last picture.
    if (!frame.isValid()) return;
    _lastFrame = frame;
    for (const QPointer<QVideoSink>& display : _displays) {
        if (display) display->setVideoFrame(frame);
    }
    if (_readiness == Readiness::opening || _readiness == Readiness::loaded) {
        const QSize size = frame.size();
        if (size.height() > 0) _state.aspectRatio = static_cast<double>(size.width()) / size.height();
        arrived(Readiness::framed, Readiness::loaded);
    }
}

void QtVideoController::arrived(Readiness self, Readiness other) {
    if (_readiness == Readiness::opening) {
        setReadiness(self);
        return;
    }
    if (_readiness != other) return;
    setReadiness(Readiness::ready);
    if (!finishInitialisation({})) return;
    if (_readiness == Readiness::ready && _wantsPlaying) startPlaying();
}

// The audio output is made only when something is to be heard: opening the audio device costs
// more than the whole first frame, and a muted video never needs it.
void QtVideoController::startPlaying() {
    attachAudioIfAudible();
    _player->play();
}

// Qt 6.4's GStreamer player links an audio output into the running pipeline even when the media
// has no audio track (QGstreamerMediaPlayer::setAudioOutput connects it unconditionally). Its sink
// then never gets a buffer to preroll on, the pipeline never reaches PLAYING, and the picture
// stays on its first frame. So sound gets an output only once the media is known to carry some.
void QtVideoController::attachAudioIfAudible() {
    if (_audio != nullptr || _state.volume == 0.0 || !_player->hasAudio()) return;
    _audio = new QAudioOutput(_context.get());
    _audio->setVolume(static_cast<float>(_state.volume));
    _player->setAudioOutput(_audio);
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
    if (_audio != nullptr) {
        _audio->setVolume(static_cast<float>(_state.volume));
        _audio->setMuted(_state.volume == 0.0);
    } else if (_state.playing) {
        attachAudioIfAudible();
    }
    (void)notify();
}

void QtVideoController::play() {
    if (disposed()) return;
    _wantsPlaying = true;
    // Before the first frame the player is prerolling; it starts once that is done.
    if (_readiness == Readiness::ready) startPlaying();
}

void QtVideoController::pause() {
    if (disposed()) return;
    _wantsPlaying = false;
    if (_readiness == Readiness::ready) _player->pause();
}

void QtVideoController::seekTo(std::chrono::milliseconds position) {
    if (disposed()) return;
    // A seek to the very end decodes nothing on GStreamer and the picture stays as it was; just
    // short of it the last frame shows.
    if (_state.duration.count() > 0) position = std::min(position, _state.duration - std::chrono::milliseconds(1));
    position = std::max(position, std::chrono::milliseconds(0));
    _player->setPosition(position.count());
    _state.position = position;
    (void)notify();
}

VideoControllerState QtVideoController::state() const {
    VideoControllerState s = _state;
    s.initialized = _readiness == Readiness::ready;
    if (!disposed()) s.position = std::chrono::milliseconds(_player->position());
    return s;
}

VideoController::ListenerId QtVideoController::addListener(std::function<void()> onChange) {
    if (disposed()) return 0;
    _listeners.emplace(++_lastListener, std::move(onChange));
    return _lastListener;
}

void QtVideoController::removeListener(ListenerId id) { _listeners.erase(id); }

// Only this adapter's surfaces hold something this player can draw on.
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
    setReadiness(Readiness::disposed);
    _listeners.clear();
    _displays.clear();
    _frameObserver = nullptr;
    QObject::disconnect(_player, nullptr, _context.get(), nullptr);
    QObject::disconnect(_sink, nullptr, _context.get(), nullptr);
    // No stop(): while the media prerolls it waits up to a second for the pipeline on this
    // thread; destroying the player tears the pipeline down at once. Dispose may run inside one of
    // the player's own signals, so the objects go in a later turn, silent meanwhile.
    if (_audio != nullptr) _audio->setMuted(true);
    retire(_context.release(), _player);
    _player = nullptr;
    _sink = nullptr;
    _audio = nullptr;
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
