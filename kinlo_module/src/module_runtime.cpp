#include "module_runtime.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <atomic>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kinlo_components/navigation/ui/engine_services.h"
#include "kinlo_components/services/method_channel_service.h"
#include "kinlo_components/services/platform_services.h"
#include "kinlo_components/theme/ui/kinlo_images.h"
#include "kinlo_components/utils/helpers.h"
#include "kinlo_qt/qt_cached_image_provider.h"
#include "kinlo_runtime/startup_timeline.h"

namespace kinlo {

namespace {

// The host calls still waiting for their reply, by the token the host holds as its reply
// context. A token that is not here was answered already or its module stopped: nothing to free
// twice, nothing to read after it was freed. Never destroyed, so no reply meets it torn down.
struct PendingReplies {
    struct Pending {
        const ModuleRuntime* module;
        BinaryHostChannel::ReplyToHost onReply;
    };
    std::map<std::uintptr_t, Pending> byToken;
    std::uintptr_t lastToken = 0;
    std::atomic<std::thread::id> thread{};
};

PendingReplies& pendingReplies() {
    static PendingReplies& replies = *new PendingReplies;
    return replies;
}

void replyTrampoline(const std::uint8_t* bytes, std::size_t length, void* context) {
    auto& replies = pendingReplies();
    if (replies.thread.load() != std::this_thread::get_id()) {
        qWarning("kinlo_module: a reply from another thread than the module's is ignored");
        return;
    }
    const auto found = replies.byToken.find(reinterpret_cast<std::uintptr_t>(context));
    if (found == replies.byToken.end()) {
        qWarning("kinlo_module: a reply the module no longer waits for is ignored (answered twice, or after stop)");
        return;
    }
    const auto onReply = std::move(found->second.onReply);
    replies.byToken.erase(found);
    onReply(BinaryHostChannel::Bytes(bytes, bytes + length));
}

// 0 is the C default: real time.
double timeScaleOf(const kinlo_module_options& options) {
    return options.time_scale == 0 ? 1.0 : options.time_scale;
}

QString cacheFolder(const char* given) {
    return given != nullptr ? QString::fromUtf8(given) : QtFileCache::defaultFolder();
}

}  // namespace

QString moduleFontDirectory(const char* given) {
    if (given != nullptr) return QString::fromUtf8(given);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/fonts");
}

ModuleRuntime::ModuleRuntime(const kinlo_host_callbacks& callbacks, const kinlo_module_options& options)
    : _callbacks(callbacks),
      _headless(options.headless != 0),
      _fontDir(moduleFontDirectory(options.font_dir)),
      _scheduler(timeScaleOf(options)),
      _fileCache(QtFileCache::shared(cacheFolder(options.cache_dir))),
      _channel(kHostChannelName,
               [this](const std::string& channel, BinaryHostChannel::Bytes call,
                      BinaryHostChannel::ReplyToHost onReply) { sendToHost(channel, std::move(call), std::move(onReply)); }) {}

ModuleRuntime::~ModuleRuntime() {
    // Calls the host never answered end first, while what their senders use still exists.
    std::vector<BinaryHostChannel::ReplyToHost> unanswered;
    auto& replies = pendingReplies().byToken;
    for (auto it = replies.begin(); it != replies.end();) {
        if (it->second.module != this) {
            ++it;
            continue;
        }
        unanswered.push_back(std::move(it->second.onReply));
        it = replies.erase(it);
    }
    unanswered.clear();
    // Views first: they hold subscriptions into the container.
    _engine.reset();
    _app.reset();
    _navigator.reset();
    _container.reset();
    // Players disposed by the views are deleted in a later turn that may never come once the host
    // stops the module: delete them now, so no media pipeline outlives the module.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The sound output and decodes run on threads of their own: none outlives the module either.
    QtAudioPlayer::drain();
    // A host's own Qt application outlives the module: the fonts go with the module.
    for (const int font : _fontIds) QFontDatabase::removeApplicationFont(font);
}

void ModuleRuntime::start() {
    // The platform adapters were made with the runtime: the HTTP client, the file cache's index.
    startup::mark("module_adapters");
    // 1. The toolkit is bound to the host's engine: the host created the application object.
    if (QGuiApplication::instance() == nullptr) throw std::runtime_error("no QGuiApplication on this thread");
    // 2 and 3 (portrait only, transparent status bar) are requests to the window system; they are
    // issued on the window in runRootView, as Linux has no status bar of its own.
    // Without a usable cache folder every fetch fails over to the network: say so once, not per file.
    if (!_fileCache->storing()) {
        qWarning("kinlo_module: the cache folder \"%s\" cannot store files; media are not cached",
                 qPrintable(_fileCache->folder()));
    }
    // 4. One state container for the whole module.
    _container = std::make_unique<Container>(_scheduler);
    _container->overrideWithValue(platformServicesProvider, PlatformServices{&_http, &_channel, this, _fileCache.get(), &_videoControllers, &_audioPlayers});
    // 5. Creating the endpoint registers the inbound handler before the first frame.
    (void)_container->read(invokeMethodChannelProvider);
    startup::mark("container_and_host_channel");
    // 6. The root view.
    runRootView();
}

void ModuleRuntime::runRootView() {
    _theme = std::make_unique<ThemeModel>(nullptr);
    _theme->setAnimatesChanges(true);
    _navigator = std::make_unique<Navigator>(*_container, _stack);
    _app = std::make_unique<MyApp>(*_container, _stack, *_theme);
    startup::mark("theme_and_root_model");
    if (_headless) return;

    // The weights the theme draws text in now; the others once the first frame is up.
    _fonts = std::make_unique<KinloFonts>(_fontDir, &_fontIds);
    _theme->setFonts(_fonts.get());
    if (_fontIds.isEmpty() && _fonts->pending() == 0) {
        qWarning("kinlo_module: no Montserrat_*.ttf font files could be loaded from \"%s\"; text uses a system font",
                 qPrintable(_fontDir));
    }
    startup::mark("fonts");
    _engine = std::make_unique<QQmlApplicationEngine>();
    // English (United States) is the module's only language, whatever the host's is.
    _engine->setUiLanguage(QStringLiteral("en-US"));
    provideToEngine(*_engine, _navigator.get());
    provideToEngine(*_engine, _theme.get());
    installKinloImages(*_engine);
    _engine->addImageProvider(QLatin1String(CachedImageProvider::kName), new CachedImageProvider(*_fileCache));
    startup::mark("qml_engine");
    _engine->load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/KinloModule/MyApp.qml")));
    const auto roots = _engine->rootObjects();
    _window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (_window == nullptr) throw std::runtime_error("the root view could not be created");
    _window->reportContentOrientationChange(Qt::PortraitOrientation);
    // Swaps are reported queued from the render thread, maybe more than once: loading is idempotent.
    QObject::connect(
        _window, &QQuickWindow::frameSwapped, _window, [fonts = _fonts.get()] { fonts->loadRest(); },
        Qt::SingleShotConnection);
    startup::mark("root_view_completed");
}

void ModuleRuntime::sendToHost(const std::string& channel, BinaryHostChannel::Bytes call,
                               BinaryHostChannel::ReplyToHost onReply) {
    if (_callbacks.call_host == nullptr) throw std::runtime_error("the host takes no channel calls");
    auto& replies = pendingReplies();
    replies.thread.store(std::this_thread::get_id());
    const std::uintptr_t token = ++replies.lastToken;
    replies.byToken.emplace(token, PendingReplies::Pending{this, std::move(onReply)});
    _callbacks.call_host(channel.c_str(), call.data(), call.size(), replyTrampoline,
                         reinterpret_cast<void*>(token), _callbacks.host_context);
}

void ModuleRuntime::leaveModule() {
    if (_callbacks.leave_module != nullptr) _callbacks.leave_module(_callbacks.host_context);
    if (_onLeave) _onLeave();
}

void ModuleRuntime::requestLeave() { exitSDK(*_container); }

}  // namespace kinlo
