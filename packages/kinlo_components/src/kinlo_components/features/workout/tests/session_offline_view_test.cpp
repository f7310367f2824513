#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QVideoSink>
#include <memory>
#include <string>

#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_loading_controller.h"
#include "kinlo_components/features/workout/presentation/workout_exercise/session_video_prefetch.h"
#include "kinlo_components/common_widgets/ui/video_player_model.h"
#include "kinlo_components/features/workout/ui/session_exercises_page_model.h"
#include "kinlo_components/navigation/routes.h"
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/persistence/usage_data_manager.h"
#include "kinlo_qt/qt_audio_player.h"
#include "kinlo_qt/qt_cached_image_provider.h"
#include "kinlo_qt/qt_file_cache.h"
#include "kinlo_qt/qt_http_transport.h"
#include "kinlo_qt/qt_video_player.h"
#include "kinlo_view_testing/ui/stack_view.h"
#include "kinlo_view_testing/ui/test_module.h"
#include "kinlo_view_testing/ui/view_harness.h"
#include "server.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace kinlo {
namespace {

using namespace std::chrono_literals;
using testing::ViewHarness;

// The demo's "Morning Mobility": 6 moves over 4 videos, 2 blocks.
constexpr std::int64_t kMorningMobility = 11;
constexpr int kMoves = 6;

// The module over the demo backend in this process, on loopback, with the real transport, file cache,
// video and audio players; the page stack drawn as the module's root view draws it.
class OfflineSession : public ::testing::Test {
protected:
    void SetUp() override {
        ViewHarness::ensureApp();
        _server.start();
        _module.container()
            .read(moduleKeysManagerProvider.notifier())
            .updateModuleKeys({.apiBaseUrl = _server.baseUrl(), .apiKey = "demo-key", .userId = "user-1"});
    }
    void TearDown() override { _harness.reset(); }

    void openStack() {
        _harness = std::make_unique<ViewHarness>(_module);
        _harness->view().resize(390, 844);
        _harness->view().engine()->addImageProvider(QLatin1String(CachedImageProvider::kName),
                                                    new CachedImageProvider(_files));
        ASSERT_TRUE(_harness->loadQml(testing::kStackView)) << _harness->errors().toStdString();
    }

    ViewHarness& ui() { return *_harness; }
    // The visible item with that objectName, or null.
    QQuickItem* shown(const QString& name) const {
        for (QQuickItem* item : _harness->findAllByObjectName(name))
            if (item->isVisible() && item->opacity() > 0) return item;
        return nullptr;
    }
    bool waitShown(const QString& name, std::chrono::milliseconds timeout = 8000ms) {
        return ui().waitFor([&] { return shown(name) != nullptr; }, timeout);
    }
    // A picture has reached the video output inside the visible item `within`.
    bool waitForPicture(const QString& within, std::chrono::milliseconds timeout = 8000ms) {
        return ui().waitFor(
            [&] {
                QQuickItem* screen = shown(within);
                auto* output = screen ? screen->findChild<QQuickItem*>("videoOutput") : nullptr;
                auto* sink = output && output->isVisible() ? output->property("videoSink").value<QVideoSink*>() : nullptr;
                return sink != nullptr && sink->videoFrame().isValid();
            },
            timeout);
    }
    SessionExercisesPageModel* session() const {
        QQuickItem* page = _harness->findByObjectName("workout-session-screen");
        return page ? page->findChild<SessionExercisesPageModel*>() : nullptr;
    }

    demo::DemoServer _server{demo::ServerOptions{}};
    QTemporaryDir _cacheDir;
    QtHttpTransport _http;
    QtFileCache _files{_cacheDir.path()};
    QtVideoControllerFactory _videos;
    QtAudioPlayerFactory _audio;
    // A clock at half speed: the coming-up screen's countdown leaves its video 10 s to show.
    testing::TestModule _module{&_http, &_files, &_videos, &_audio, 0.5};
    std::unique_ptr<ViewHarness> _harness;
};

// The overview shown until its prefetch is done, then the server gone: every move of the session
// plays its video, on the coming-up and exercise screens alike, and the session reaches its end.
TEST_F(OfflineSession, AfterTheOverviewEveryMovePlaysItsVideoWithTheNetworkGone) {
    _module.stack().reset(routes::sessions());
    chooseMiniWorkout(_module.container(), kMorningMobility);
    _module.stack().push(routes::sessionLoading());
    openStack();
    ASSERT_TRUE(ui().waitFor([&] { return _module.topRoute() == "buildr-session-overview"; }, 15000ms));
    ASSERT_TRUE(waitShown("getStartedButton"));

    std::shared_ptr<SessionVideoPrefetch> prefetch;
    ASSERT_TRUE(ui().waitFor(
        [&] {
            // Asked only while the overview holds it: a read would make one of its own.
            if (!_module.container().exists(sessionVideoPrefetchProvider)) return false;
            prefetch = _module.container().read(sessionVideoPrefetchProvider);
            return prefetch && prefetch->finished();
        },
        15000ms));
    ASSERT_EQ(prefetch->videos().size(), 4u);
    for (const std::string& url : prefetch->videos())
        EXPECT_EQ(prefetch->progress(url), SessionVideoPrefetch::Progress::stored) << url;

    _server.stop();
    ASSERT_TRUE(ui().tapObject("getStartedButton"));
    ASSERT_TRUE(ui().waitFor([&] { return _module.topRoute() == "workout-session-screen"; }));
    for (int move = 1; move <= kMoves; ++move) {
        SCOPED_TRACE("move " + std::to_string(move));
        // A phase screen opens each block; skip it.
        ASSERT_TRUE(ui().waitFor([&] { return shown("workoutComingUpScreen") || shown("workoutPhaseScreen"); }));
        if (session()->screen() == SessionExercisesPageModel::Screen::Phase) {
            ASSERT_TRUE(ui().tapObject("sessionForwardArrow"));
            ASSERT_TRUE(waitShown("workoutComingUpScreen"));
        }
        ASSERT_TRUE(waitForPicture("comingUpVideo")) << "the coming-up screen shows no video";
        QQuickItem* comingUp = shown("comingUpVideo");
        ASSERT_NE(comingUp, nullptr) << "the coming-up screen's countdown ran out before the check";
        EXPECT_EQ(comingUp->property("model").value<QObject*>()->property("state").value<VideoPlayerModel::State>(),
                  VideoPlayerModel::State::Content);
        ASSERT_TRUE(ui().tapObject("sessionForwardArrow"));

        ASSERT_TRUE(waitShown("workoutExerciseContent"));
        ASSERT_TRUE(ui().waitFor([&] { return session()->videoState() != SessionExercisesPageModel::VideoState::Initializing; }));
        EXPECT_EQ(session()->videoState(), SessionExercisesPageModel::VideoState::Ready);
        ASSERT_TRUE(waitForPicture("workoutExerciseContent")) << "the exercise screen shows no video";
        EXPECT_EQ(shown("exerciseVideoError"), nullptr);
        ASSERT_TRUE(waitShown("nextButton"));
        ASSERT_TRUE(ui().tapObject("nextButton"));
    }
    ASSERT_TRUE(waitShown("completeCloseButton"));
    EXPECT_EQ(_module.container().read(usageDataManagerProvider).workoutsCompleted, 1);
    EXPECT_FALSE(_harness->screenshot("workout/session_offline_complete").isEmpty());
}

}  // namespace
}  // namespace kinlo
