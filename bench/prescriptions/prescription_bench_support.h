#pragma once

// Shared by the prescription screen benchmarks: a loopback media server (plain and throttled), a file
// cache that can be kept empty for chosen URLs, and the module's stack drawn with real Qt media.
#define CPPHTTPLIB_TCP_NODELAY true
#include <httplib.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kinlo_components/common_widgets/ui/kinlo_video_output.h"
#include "kinlo_components/common_widgets/ui/video_output_pool.h"
#include "kinlo_components/features/prescription/tests/prescription_view_support.h"
#include "kinlo_components/features/prescription/ui/prescription_page_models.h"

namespace kinlo::bench {

using Clock = std::chrono::steady_clock;
using Json = testing::Json;
using namespace std::chrono_literals;

inline double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Runs the event loop until `done`, waking on every event (no polling interval); throws after `timeout`.
template <class Done>
void runUntil(Done done, std::chrono::milliseconds timeout = 20s, const char* what = "condition") {
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    bool late = false;
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] { late = true; });
    guard.start(timeout);
    // Wakes the loop now and then so conditions set by other threads are seen.
    QTimer tick;
    tick.start(2);
    while (!done() && !late) loop.processEvents(QEventLoop::WaitForMoreEvents);
    if (late) throw std::runtime_error(std::string("timed out waiting for ") + what);
}

// Lets deferred deletions and the media engine's teardown finish between samples.
inline void settle(std::chrono::milliseconds pause = 100ms) {
    const auto until = Clock::now() + pause;
    runUntil([&] { return Clock::now() >= until; }, pause + 5s, "a pause");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Serves the demo media: /files/<name> at loopback speed, /slow/<name> paced at `bytesPerSecond`
// (16 KiB at a time; ranges are honoured). Paced per connection, or with `Link::shared` as one link
// that all /slow/ connections share, as a slow network would: a second download does not bring
// bandwidth of its own.
class MediaFolderServer {
public:
    static constexpr std::size_t kChunk = 16 * 1024;
    enum class Link { perConnection, shared };

    MediaFolderServer(const std::string& folder, double bytesPerSecond, Link link = Link::perConnection)
        : _folder(folder), _rate(bytesPerSecond), _link(link) {
        _server.set_tcp_nodelay(true);
        _server.set_keep_alive_timeout(1);
        _server.set_file_extension_and_mimetype_mapping("mp4", "video/mp4");
        _server.set_mount_point("/files", folder);
        _server.Get(R"(/slow/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
            ++slowRequests;
            if (std::getenv("KINLO_BENCH_TRACE"))
                std::fprintf(stderr, "GET %s %s\n", request.path.c_str(), request.get_header_value("Range").c_str());
            auto body = std::make_shared<std::string>(readFile(_folder + "/" + std::string(request.matches[1])));
            if (body->empty()) {
                response.status = 404;
                return;
            }
            const auto pause = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(static_cast<double>(kChunk) / _rate));
            response.set_content_provider(
                body->size(), "video/mp4",
                [this, body, pause](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    std::this_thread::sleep_until(nextSlot(pause));
                    const std::size_t n = std::min({kChunk, length, body->size() - offset});
                    return sink.write(body->data() + offset, n);
                });
        });
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running()) std::this_thread::yield();
    }
    ~MediaFolderServer() {
        _server.stop();
        _thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

    // Requests for /slow/ so far.
    std::atomic<int> slowRequests = 0;

private:
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // When the next chunk may go: a pause from now, or on a shared link the next free turn of it.
    Clock::time_point nextSlot(Clock::duration pause) {
        if (_link == Link::perConnection) return Clock::now() + pause;
        const std::lock_guard lock(_linkMutex);
        _linkFree = std::max(_linkFree, Clock::now()) + pause;
        return _linkFree;
    }
    std::string _folder;
    double _rate;
    Link _link;
    std::mutex _linkMutex;
    Clock::time_point _linkFree{};
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
};

// The module's file cache; while `blockMatching` is set, fetches of URLs holding `matching` fail at
// once, so the cache stays empty for them. Completed fetches are written down.
class BenchFileCache final : public FileCache {
public:
    BenchFileCache(FileCache& inner, std::string matching) : _inner(inner), _matching(std::move(matching)) {}

    Task<std::optional<CachedFile>> lookup(std::string url) override {
        if (std::getenv("KINLO_BENCH_TRACE")) std::fprintf(stderr, "lookup %s\n", url.c_str());
        return _inner.lookup(std::move(url));
    }
    Task<CachedFile> fetch(std::string url) override {
        const bool blocked = blockMatching && !_matching.empty() && url.find(_matching) != std::string::npos;
        if (std::getenv("KINLO_BENCH_TRACE")) std::fprintf(stderr, "fetch %s%s\n", url.c_str(), blocked ? " (kept out)" : "");
        if (blocked) ++refused;
        return fetchOrFail(std::move(url), blocked);
    }
    bool fetched(const std::string& url) const { return _done.count(url) > 0; }

    bool blockMatching = false;
    int refused = 0;

private:
    Task<CachedFile> fetchOrFail(std::string url, bool blocked) {
        if (blocked) throw std::runtime_error("kept out of the cache");
        Task<CachedFile> fetching = _inner.fetch(url);
        CachedFile file = co_await std::move(fetching);
        _done.insert(url);
        co_return file;
    }

    FileCache& _inner;
    std::string _matching;
    std::set<std::string> _done;
};

// When the window first swapped a frame that shows a new picture on a page's video: the time a user
// sees it. arm() takes every picture the window's video sinks hold as old (a page shown after it may
// be given a picture decoded before, e.g. the preview's). Right before each sync (on the UI thread)
// the watched output is checked for a picture that is not old; the swap after the next sync is the
// one that drew it. Syncs and swaps come on the render thread with a threaded render loop.
class DrawnFrame {
public:
    // `sink` finds the page's own sink (a KinloVideoOutput's), null while there is none.
    DrawnFrame(QQuickWindow& window, std::function<QVideoSink*()> sink) : _window(&window), _find(std::move(sink)) {
        _connections.push_back(QObject::connect(&window, &QQuickWindow::afterAnimating, &window, [this] { check(); }));
        // The render thread's part holds its state, so a late call finds it alive.
        _connections.push_back(QObject::connect(
            &window, &QQuickWindow::afterSynchronizing, &window,
            [state = _state] {
                const std::lock_guard lock(state->mutex);
                if (state->pendingSync) state->synced = true;
            },
            Qt::DirectConnection));
        _connections.push_back(QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [state = _state] {
                const auto now = Clock::now();
                const std::lock_guard lock(state->mutex);
                if (state->synced && !state->drawn) state->drawn = now;
            },
            Qt::DirectConnection));
    }
    ~DrawnFrame() {
        for (const auto& c : _connections) QObject::disconnect(c);
    }
    DrawnFrame(const DrawnFrame&) = delete;
    DrawnFrame& operator=(const DrawnFrame&) = delete;

    // Before the tap: what every sink in the window shows now is old.
    void arm() {
        _old.clear();
        collectFrames(_window->contentItem());
    }
    std::optional<Clock::time_point> drawn() const {
        const std::lock_guard lock(_state->mutex);
        return _state->drawn;
    }
    // When the new picture was first seen on the output, right before the sync that took it.
    std::optional<Clock::time_point> synced() const { return _ready; }

private:
    void collectFrames(QQuickItem* item) {
        for (QVideoSink* sink : item->findChildren<QVideoSink*>(Qt::FindDirectChildrenOnly))
            if (sink->videoFrame().isValid()) _old.push_back(sink->videoFrame());
        for (QQuickItem* child : item->childItems()) collectFrames(child);
    }
    void check() {
        if (_ready) return;
        QVideoSink* own = _find();
        auto* page = own != nullptr ? qobject_cast<KinloVideoOutput*>(own->parent()) : nullptr;
        if (page == nullptr || !page->isVisible() || page->output() == nullptr) return;
        QVideoSink* drawing = VideoOutputPool::sinkOf(page->output());
        if (drawing == nullptr) return;
        const QVideoFrame frame = drawing->videoFrame();
        if (!frame.isValid() || std::find(_old.begin(), _old.end(), frame) != _old.end()) return;
        _ready = Clock::now();
        const std::lock_guard lock(_state->mutex);
        _state->pendingSync = true;
    }

    struct State {
        std::mutex mutex;
        bool pendingSync = false;
        bool synced = false;
        std::optional<Clock::time_point> drawn;
    };

    QPointer<QQuickWindow> _window;
    std::function<QVideoSink*()> _find;
    std::vector<QMetaObject::Connection> _connections;
    std::vector<QVideoFrame> _old;
    std::optional<Clock::time_point> _ready;
    std::shared_ptr<State> _state = std::make_shared<State>();
};

// The module on the scripted backend, its media through `cache`, the stack drawn as the root view draws it.
class Screens {
public:
    explicit Screens(const std::string& keptOut = {}) : cache(_files, keptOut) {
        module.container()
            .read(moduleKeysManagerProvider.notifier())
            .updateModuleKeys({.apiBaseUrl = testing::kBackend, .apiKey = "k", .userId = "user-1"});
    }

    void serve(const Json& list) {
        backend.onResult(testing::kListPath, list);
        for (const auto& s : list)
            for (const auto& e : s.at("prescribed_execises")) backend.onResult(testing::exercisePath(e.at("id")), e);
    }

    void open(const Route& first) {
        module.stack().reset(first);
        harness = std::make_unique<testing::ViewHarness>(module);
        harness->view().engine()->addImageProvider(QLatin1String(CachedImageProvider::kName), new CachedImageProvider(_files));
        if (!harness->loadQml(testing::kStackView)) throw std::runtime_error(harness->errors().toStdString());
    }

    QQuickItem* shown(const QString& name) const {
        for (QQuickItem* item : harness->findAllByObjectName(name))
            if (item->isVisible() && item->opacity() > 0) return item;
        return nullptr;
    }

    // The shown exercise player page's model, when its exercise is called `name`.
    PrescriptionContentModel* content(const QString& name) const {
        for (QQuickItem* item : harness->findAllByObjectName("prescriptionContent")) {
            if (!item->isVisible() || item->opacity() <= 0) continue;
            auto* model = qvariant_cast<PrescriptionContentModel*>(item->property("model"));
            if (model != nullptr && model->name() == name) return model;
        }
        return nullptr;
    }

    // From now until the player page of `name` shows a video frame on its sink: the time of that frame.
    Clock::time_point firstFrameOf(const QString& name, std::chrono::milliseconds timeout = 30s) {
        std::optional<Clock::time_point> frame;
        QPointer<QVideoSink> watched;
        QMetaObject::Connection connection;
        bool sawPage = false;
        longestStall = 0;
        longestDeletion = 0;
        auto lastTurn = Clock::now();
        runUntil(
            [&] {
                auto now = Clock::now();
                longestStall = std::max(longestStall, msBetween(lastTurn, now));
                // Deletions done here, where they can be timed apart from the rest of the turn.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                longestDeletion = std::max(longestDeletion, msBetween(now, Clock::now()));
                now = Clock::now();
                lastTurn = now;
                if (frame) return true;
                PrescriptionContentModel* model = content(name);
                QVideoSink* sink = model ? model->videoSink() : nullptr;
                if (model != nullptr && !sawPage) {
                    sawPage = true;
                    pageShown = Clock::now();
                }
                if (sink != nullptr && sink != watched.data()) {
                    watched = sink;
                    QObject::disconnect(connection);
                    connection = QObject::connect(sink, &QVideoSink::videoFrameChanged, sink, [&](const QVideoFrame& f) {
                        if (!frame && f.isValid()) frame = Clock::now();
                    });
                    if (sink->videoFrame().isValid()) {
                        frame = Clock::now();
                        ++lateWatches;
                    }
                }
                return frame.has_value();
            },
            timeout, "the first frame on the page's video sink");
        QObject::disconnect(connection);
        return *frame;
    }

    // Pops the top page and waits until no player page shows.
    // `leaveStall` is then the longest the UI thread was kept from its event loop meanwhile, in ms.
    void leave() {
        auto lastTurn = Clock::now();
        module.stack().pop();
        leaveStall = 0;
        const auto until = Clock::now() + 300ms;
        runUntil(
            [&] {
                const auto now = Clock::now();
                leaveStall = std::max(leaveStall, msBetween(lastTurn, now));
                lastTurn = now;
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return now >= until && shown("prescriptionContent") == nullptr;
            },
            5s, "the page to go");
    }
    double leaveStall = 0;

    // Times the watch on a sink started after its first frame had already arrived (the figure is then late).
    int lateWatches = 0;
    // When the last firstFrameOf first found the player page (built, its video not necessarily shown).
    Clock::time_point pageShown;
    // The longest the UI thread went without returning to the event loop during the last firstFrameOf, in ms.
    double longestStall = 0;
    // Of which the longest spent deleting objects left for deletion (players and their outputs among them).
    double longestDeletion = 0;

    testing::ScriptedBackend backend;
    QTemporaryDir dir;

private:
    QtFileCache _files{dir.path()};

public:
    BenchFileCache cache;
    QtVideoControllerFactory videos;
    QtAudioPlayerFactory audio;
    testing::TestModule module{&backend, &cache, &videos, &audio};
    std::unique_ptr<testing::ViewHarness> harness;
};

// Opens the page of prescription (1, 0) and, once the player of `name` shows, calls `observe` with
// it at once and at every change of the player. The connection is the caller's to end.
inline QMetaObject::Connection watchPlayer(Screens& screens, const QString& name,
                                           std::function<void(PrescriptionContentModel&)> observe) {
    QMetaObject::Connection connection;
    screens.module.stack().push(routes::prescription(1, 0));
    runUntil(
        [&] {
            PrescriptionContentModel* model = screens.content(name);
            if (model == nullptr) return false;
            connection = QObject::connect(model, &PrescriptionContentModel::playerChanged, model,
                                          [model, observe] { observe(*model); });
            observe(*model);
            return true;
        },
        20s, "the player page");
    return connection;
}

// Puts `url` into `cache` the way the module gets it: downloaded once.
inline CachedFile store(FileCache& cache, const std::string& url) {
    std::optional<Outcome<CachedFile>> got;
    startDetached(cache.fetch(url), [&](Outcome<CachedFile> outcome) { got.emplace(std::move(outcome)); });
    runUntil([&] { return got.has_value(); }, 30s, "a download into the cache");
    if (!got->ok()) throw std::runtime_error("could not put " + url + " into the cache");
    return std::get<0>(got->value);
}

}  // namespace kinlo::bench
