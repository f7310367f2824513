#pragma once

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kinlo_components/features/assessments/tests/assessment_view_support.h"
#include "kinlo_components/features/prescription/presentation/prescription_audio_settings_controller.h"
#include "kinlo_components/features/prescriptions/presentation/prescriptions_provider.h"
#include "kinlo_qt/qt_audio_player.h"

// Shared by the view tests of the prescription and relief screens: a backend answering by path, the
// demo media on disk, and the module's stack drawn with real Qt media behind it.
namespace kinlo::testing {

inline Json prescribed(std::int64_t id, const std::string& name, std::int64_t seconds, const std::string& media,
                       Json fields = Json::object()) {
    Json out{{"id", id},
             {"name", name},
             {"is_bilateral", false},
             {"recommended_duration", seconds},
             {"exercise_video", mediaUrl(media + ".mp4")},
             {"exercise_image", mediaUrl(media + ".jpg")},
             {"exercise_audio_cue", mediaUrl(media + "-cue.mp3")},
             {"exercise_audio_name", mediaUrl(media + "-name.mp3")},
             {"exercise_cues", Json::array({Json{{"id", id * 10 + 1}, {"exercise_id", id}, {"label", "Keep your back straight"}},
                                            Json{{"id", id * 10 + 2}, {"exercise_id", id}, {"label", "Breathe out as you lift"}}})}};
    for (const auto& [key, v] : fields.items()) out[key] = v;
    return out;
}

inline Json segment(std::int64_t id, const std::string& label, Json exercises) {
    return Json{{"body_segment_id", id}, {"status", "RED"}, {"label", label}, {"prescribed_execises", exercises}};
}

// Answers each "METHOD /path" with its queue of (status, body), the last one again once the queue
// is down to it; records every request. While `holding`, answers wait for `release`.
class ScriptedBackend final : public HttpTransport {
public:
    Task<HttpResponse> send(HttpRequest request) override {
        requests.push_back(request);
        if (!holding) co_return answer(request);
        Callback<HttpResponse> later([this, request](auto resolve, auto) {
            _held.push_back([this, request, resolve] { resolve(answer(request)); });
        });
        co_return co_await later;
    }

    void on(const std::string& methodAndPath, int status, const std::string& body) {
        _answers[methodAndPath].push_back({status, body});
    }
    void onResult(const std::string& methodAndPath, const Json& result) {
        on(methodAndPath, 200, Json{{"success", true}, {"result", result}}.dump());
    }

    void release() {
        holding = false;
        auto held = std::move(_held);
        _held.clear();
        for (auto& answer : held) answer();
    }

    // The bodies sent to "METHOD /path", in order.
    std::vector<std::string> bodiesOf(const std::string& methodAndPath) const {
        std::vector<std::string> bodies;
        for (const auto& r : requests)
            if (keyOf(r) == methodAndPath) bodies.push_back(r.body);
        return bodies;
    }
    long count(const std::string& methodAndPath) const {
        return static_cast<long>(bodiesOf(methodAndPath).size());
    }

    std::vector<HttpRequest> requests;
    bool holding = false;

private:
    static std::string keyOf(const HttpRequest& request) {
        std::string path = request.url.substr(kBackend.size());
        return request.method + " " + path.substr(0, path.find('?'));
    }
    HttpResponse answer(const HttpRequest& request) {
        auto found = _answers.find(keyOf(request));
        if (found == _answers.end() || found->second.empty())
            return HttpResponse{404, "{}", "application/json", {{"Content-Type", "application/json"}}};
        auto [status, body] = found->second.front();
        if (found->second.size() > 1) found->second.pop_front();
        return HttpResponse{status, body, "application/json", {{"Content-Type", "application/json"}}};
    }

    std::map<std::string, std::deque<std::pair<int, std::string>>> _answers;
    std::vector<std::function<void()>> _held;
};

// The module's file cache, with the URLs it was asked to fetch written down.
class RecordingFileCache final : public FileCache {
public:
    explicit RecordingFileCache(FileCache& inner) : _inner(inner) {}
    Task<std::optional<CachedFile>> lookup(std::string url) override { return _inner.lookup(std::move(url)); }
    Task<CachedFile> fetch(std::string url) override {
        fetches.push_back(url);
        return _inner.fetch(std::move(url));
    }
    std::vector<std::string> fetches;

private:
    FileCache& _inner;
};

// The module's videos; while `holding`, a video opened is ready only on `release`, so that what a
// screen shows before its video plays can be seen whatever the media's speed.
class HeldVideos final : public VideoControllerFactory {
public:
    explicit HeldVideos(VideoControllerFactory& inner) : _inner(inner) {}

    std::shared_ptr<VideoController> create(VideoSource source, VideoPlayerOptions options) override {
        std::shared_ptr<VideoController> video = _inner.create(std::move(source), options);
        if (!holding) return video;
        return std::make_shared<Held>(std::move(video), _waiting);
    }
    void release() {
        holding = false;
        auto waiting = std::move(*_waiting);
        _waiting->clear();
        for (auto& ready : waiting) ready();
    }

    bool holding = false;

private:
    using Waiting = std::vector<std::function<void()>>;
    class Held final : public VideoController {
    public:
        Held(std::shared_ptr<VideoController> inner, std::shared_ptr<Waiting> waiting)
            : _inner(std::move(inner)), _waiting(std::move(waiting)) {}
        Task<void> initialize() override {
            auto initialized = _inner->initialize();
            co_await std::move(initialized);
            Callback<bool> released([waiting = _waiting](auto resolve, auto) {
                waiting->push_back([resolve] { resolve(true); });
            });
            co_await released;
        }
        void setLooping(bool looping) override { _inner->setLooping(looping); }
        void setVolume(double volume) override { _inner->setVolume(volume); }
        void play() override { _inner->play(); }
        void pause() override { _inner->pause(); }
        void seekTo(std::chrono::milliseconds position) override { _inner->seekTo(position); }
        VideoControllerState state() const override { return _inner->state(); }
        ListenerId addListener(std::function<void()> onChange) override {
            return _inner->addListener(std::move(onChange));
        }
        void removeListener(ListenerId id) override { _inner->removeListener(id); }
        void attachSurface(VideoSurface& surface) override { _inner->attachSurface(surface); }
        void detachSurface(VideoSurface& surface) override { _inner->detachSurface(surface); }
        void dispose() override { _inner->dispose(); }
        bool disposed() const override { return _inner->disposed(); }

    private:
        std::shared_ptr<VideoController> _inner;
        std::shared_ptr<Waiting> _waiting;
    };

    VideoControllerFactory& _inner;
    std::shared_ptr<Waiting> _waiting = std::make_shared<Waiting>();
};

inline const std::string kListPath = "GET /api/v1/body_segments/body_segment_exercises";
inline std::string exercisePath(std::int64_t id) { return "GET /api/v1/partner_exercises/" + std::to_string(id); }

// A module on the scripted backend with real Qt media and the stack drawn as the root view draws it.
class PrescriptionScreens : public ::testing::Test {
protected:
    // A time scale above 1 runs the module's clock faster than real time.
    explicit PrescriptionScreens(double timeScale = 1) : _timeScale(timeScale) {}

    void SetUp() override {
        _module.container()
            .read(moduleKeysManagerProvider.notifier())
            .updateModuleKeys({.apiBaseUrl = kBackend, .apiKey = "k", .userId = "user-1"});
    }
    void TearDown() override {
        _held.release();
        _harness.reset();
    }

    // Serves `list` for the list and each of its exercises by id.
    void serve(const Json& list) {
        _backend.onResult(kListPath, list);
        for (const auto& s : list)
            for (const auto& e : s.at("prescribed_execises")) _backend.onResult(exercisePath(e.at("id")), e);
    }

    void open(const Route& first, const std::vector<Route>& above = {}) {
        _module.stack().reset(first);
        for (const Route& route : above) _module.stack().push(route);
        _harness = std::make_unique<ViewHarness>(_module);
        _harness->view().engine()->addImageProvider(QLatin1String(CachedImageProvider::kName),
                                                    new CachedImageProvider(_files));
        ASSERT_TRUE(_harness->loadQml(kStackView)) << _harness->errors().toStdString();
    }

    // The visible item with that objectName (drawn at all), or null.
    QQuickItem* shown(const QString& name) const {
        for (QQuickItem* item : _harness->findAllByObjectName(name))
            if (item->isVisible() && item->opacity() > 0) return item;
        return nullptr;
    }
    bool waitShown(const QString& name, std::chrono::milliseconds timeout = 5000ms) {
        return ui().waitFor([&] { return shown(name) != nullptr; }, timeout);
    }
    bool waitText(const QString& text, std::chrono::milliseconds timeout = 5000ms) {
        return ui().waitFor([&] { return ui().findByText(text) != nullptr; }, timeout);
    }
    bool waitTop(const std::string& route, std::chrono::milliseconds timeout = 5000ms) {
        return ui().waitFor([&] { return _module.topRoute() == route; }, timeout);
    }
    // The visible pressable control a reader calls `name`.
    QQuickItem* control(const QString& name) const {
        for (QQuickItem* item : _harness->findAllByType(""))
            if (item->inherits("kinlo::AccessibleControl") && item->isVisible() && item->opacity() > 0 &&
                item->property("label").toString() == name)
                return item;
        return nullptr;
    }
    bool tapControl(const QString& name) { return ui().tap(control(name)); }
    std::vector<std::string> routeNames() {
        std::vector<std::string> names;
        for (const auto& entry : _module.stack().entries()) names.push_back(entry.route.name);
        return names;
    }
    // The routes the view draws, bottom first: its pages, then its dialogs (each named after its
    // route). Compared with routeNames(), it shows whether the view still mirrors the stack.
    std::vector<std::string> drawnRoutes() {
        std::vector<std::string> names;
        QQuickItem* pages = ui().findByObjectName("pageStack");
        QQuickItem* dialogs = ui().findByObjectName("dialogLayers");
        if (pages == nullptr || dialogs == nullptr) return names;
        const int depth = pages->property("depth").toInt();
        for (int i = 0; i < depth; ++i) {
            QQuickItem* page = nullptr;
            QMetaObject::invokeMethod(pages, "get", Q_RETURN_ARG(QQuickItem*, page), Q_ARG(int, i));
            names.push_back(page ? page->objectName().toStdString() : std::string("?"));
        }
        for (const QVariant& dialog : dialogs->property("open").toList())
            if (auto* item = qvariant_cast<QQuickItem*>(dialog))
                names.push_back(item->objectName().toStdString());
        return names;
    }
    bool waitDrawnAsStacked(std::chrono::milliseconds timeout = 3000ms) {
        return ui().waitFor([&] { return drawnRoutes() == routeNames(); }, timeout);
    }
    void shot(const QString& name) { EXPECT_FALSE(_harness->screenshot("prescriptions/" + name).isEmpty()); }

    ViewHarness& ui() { return *_harness; }
    Container& container() { return _module.container(); }

    double _timeScale;
    bool _app = (ViewHarness::ensureApp(), true);
    ScriptedBackend _backend;
    QTemporaryDir _cacheDir;
    QtFileCache _files{_cacheDir.path()};
    RecordingFileCache _recording{_files};
    QtVideoControllerFactory _videos;
    HeldVideos _held{_videos};
    QtAudioPlayerFactory _audio;
    TestModule _module{&_backend, &_recording, &_held, &_audio, _timeScale};
    std::unique_ptr<ViewHarness> _harness;
};

}  // namespace kinlo::testing
