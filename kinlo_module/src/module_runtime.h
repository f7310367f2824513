#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "kinlo_components/navigation/ui/navigator.h"
#include "kinlo_runtime/channel/binary_host_channel.h"
#include "kinlo_module.h"
#include "my_app.h"
#include "kinlo_components/navigation/navigation_stack.h"
#include "kinlo_qt/qt_audio_player.h"
#include "kinlo_qt/qt_file_cache.h"
#include "kinlo_qt/qt_http_transport.h"
#include "kinlo_qt/qt_scheduler.h"
#include "kinlo_qt/qt_video_player.h"
#include "kinlo_runtime/state/container.h"
#include "kinlo_components/theme/ui/theme_model.h"

class QQmlApplicationEngine;
class QQuickWindow;

namespace kinlo {

// The font folder of a start: the one given, else "fonts" next to the executable (the module is
// linked into it), so an installed module never looks into the tree it was built from.
QString moduleFontDirectory(const char* given);

// One running module: its platform adapters, the state container, the page stack and the root
// view. Created by kinlo_module_start, destroyed by kinlo_module_stop.
class ModuleRuntime final : public ModuleExit {
public:
    ModuleRuntime(const kinlo_host_callbacks& callbacks, const kinlo_module_options& options);
    ~ModuleRuntime() override;

    // The start-up sequence, in order, with no waiting anywhere.
    void start();

    const BinaryHostChannel& channel() const { return _channel; }
    QQuickWindow* window() const { return _window; }
    Container& container() { return *_container; }

    void leaveModule() override;
    // The exit sequence of the close button, started by the host.
    void requestLeave();
    // Called after each leave request was handed to the host.
    void setOnLeave(std::function<void()> onLeave) { _onLeave = std::move(onLeave); }

private:
    void sendToHost(const std::string& channel, BinaryHostChannel::Bytes call, BinaryHostChannel::ReplyToHost onReply);
    void runRootView();

    kinlo_host_callbacks _callbacks;
    std::function<void()> _onLeave;
    bool _headless;
    QString _fontDir;
    QtScheduler _scheduler;
    QtHttpTransport _http;
    // Shared with every other module of this process on the same folder.
    std::shared_ptr<QtFileCache> _fileCache;
    QtVideoControllerFactory _videoControllers;
    QtAudioPlayerFactory _audioPlayers;
    BinaryHostChannel _channel;
    std::unique_ptr<Container> _container;
    NavigationStack _stack{_scheduler};
    // Outlives the theme, which registers its files.
    std::unique_ptr<KinloFonts> _fonts;
    std::unique_ptr<ThemeModel> _theme;
    std::unique_ptr<Navigator> _navigator;
    std::unique_ptr<MyApp> _app;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow* _window = nullptr;
    // The fonts this module added to the application's database.
    QList<int> _fontIds;
};

}  // namespace kinlo
