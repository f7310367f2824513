#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QElapsedTimer>
#include <QPointer>
#include <qpa/qwindowsysteminterface.h>
#include <QUrl>

#include "kinlo_components/features/prescription/tests/prescription_view_support.h"
#include "kinlo_components/features/prescription/ui/prescription_page_models.h"
#include "kinlo_components/features/workout/tests/audio_settings_rows.h"
#include "kinlo_components/features/workout/presentation/audio_settings_controller.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace kinlo::testing {
namespace {

// Two neck exercises and a shoulder one; the first is short so that its end comes quickly.
Json neckList(std::int64_t firstSeconds = 6, Json firstFields = Json::object()) {
    return Json::array({segment(1, "Neck", Json::array({prescribed(1, "Neck Turns", firstSeconds, "neck", firstFields),
                                                        prescribed(2, "Chin Tucks", 20, "bridge")})),
                        segment(2, "Shoulders", Json::array({prescribed(3, "Wall Angels", 40, "reach")}))});
}

class PrescriptionView : public PrescriptionScreens {
protected:
    using PrescriptionScreens::PrescriptionScreens;

    // The list loaded below the page of `id` at `index`, as when a tile was tapped.
    void openExercise(std::int64_t id, std::int64_t index, const Json& list = neckList()) {
        serve(list);
        _list = container().listen(prescriptionsProvider, [](const AsyncValue<Prescriptions>&) {}, true);
        open(routes::prescriptions(), {routes::prescription(id, index)});
        ASSERT_TRUE(waitShown("prescriptionContent", 8000ms));
    }
    PrescriptionContentModel* player() const {
        QQuickItem* content = shown("prescriptionContent");
        return content ? qvariant_cast<PrescriptionContentModel*>(content->property("model")) : nullptr;
    }
    bool waitPlaying() {
        return ui().waitFor([&] { return player() && player()->isPlaying(); }, 8000ms);
    }
    QString timeShown() const {
        QQuickItem* time = shown("prescriptionTime");
        return time ? time->property("text").toString() : QString();
    }
    // The top route's argument `name` as an id.
    std::int64_t topArgument(const std::string& name) {
        const auto& arguments = _module.stack().top()->route.arguments;
        const auto found = arguments.find(name);
        return found == arguments.end() ? -1 : *found->second.get<std::int64_t>();
    }
    bool fetched(const std::string& url) const {
        return std::find(_recording.fetches.begin(), _recording.fetches.end(), url) != _recording.fetches.end();
    }

    Subscription _list;
};

TEST_F(PrescriptionView, PlaysOnceTheVideoIsReadyAndPausesAndShowsTheCues) {
    _held.holding = true;
    openExercise(1, 0);
    EXPECT_EQ(ui().findByObjectName("prescriptionName")->property("text").toString(), "Neck Turns");
    // Until the video is ready the whole duration shows and nothing runs.
    ui().waitFor([] { return false; }, 300ms);
    EXPECT_FALSE(player()->isPlaying());
    EXPECT_EQ(timeShown(), "0:06");
    _held.release();
    ASSERT_TRUE(waitPlaying());
    EXPECT_TRUE(ui().waitFor([&] { return timeShown() == "0:05"; }, 3000ms));
    EXPECT_EQ(shown("prescriptionVideoError"), nullptr);
    ASSERT_NE(control("Pause"), nullptr);
    EXPECT_EQ(ui().findByObjectName("prescriptionVideoArea")->height(), 375);
    shot("player-playing");

    ASSERT_TRUE(tapControl("Pause"));
    ASSERT_TRUE(ui().waitFor([&] { return control("Play") != nullptr; }));
    const QString paused = timeShown();
    ui().waitFor([] { return false; }, 1200ms);
    EXPECT_EQ(timeShown(), paused);
    shot("player-paused");

    // The cue button swaps the time and the control bar for the cues, and runs the countdown alone.
    ASSERT_TRUE(tapControl("Show instructions"));
    ASSERT_TRUE(ui().waitFor([&] { return control("Show time") != nullptr; }));
    EXPECT_TRUE(player()->showCues());
    EXPECT_TRUE(player()->isPlaying());
    ASSERT_TRUE(ui().waitFor([&] { return shown("prescriptionControls") == nullptr; }, 2000ms));
    EXPECT_NE(ui().findByText("Keep your back straight"), nullptr);
    EXPECT_NE(ui().findByText("Breathe out as you lift"), nullptr);
    EXPECT_EQ(shown("prescriptionTime"), nullptr);
    EXPECT_LE(ui().findByObjectName("prescriptionCues")->height(), 270);
    shot("player-cues");
    ASSERT_TRUE(tapControl("Show time"));
    EXPECT_TRUE(ui().waitFor([&] { return shown("prescriptionControls") != nullptr && control("Show instructions"); }));
}

// A duration keeps its 64 bits: 4294967326 s is not 30 s, and 2^31 s does not end at once.
TEST_F(PrescriptionView, ADurationPast32BitsIsPlayedAsGiven) {
    struct Case {
        std::int64_t id;
        std::int64_t seconds;
        const char* shown;  // minutes and seconds of the whole duration, as the countdown starts
    };
    for (const Case& c : {Case{11, 4294967326, "71582788:4"}, Case{12, 2147483648, "35791394:0"}}) {
        SCOPED_TRACE(c.seconds);
        _harness.reset();
        openExercise(
            c.id, 0,
            Json::array({segment(1, "Neck", Json::array({prescribed(c.id, "Long", c.seconds, "neck")}))}));
        EXPECT_EQ(player()->durationSeconds(), c.seconds);
        ASSERT_TRUE(waitPlaying());
        ui().waitFor([] { return false; }, 1200ms);
        EXPECT_TRUE(timeShown().startsWith(c.shown)) << timeShown().toStdString();
        EXPECT_TRUE(player()->isPlaying());
        EXPECT_FALSE(player()->ended());
        EXPECT_EQ(_module.topRoute(), "prescription");
    }
}

TEST_F(PrescriptionView, TheSoundButtonPausesForTheSettingsAndConfirmPlaysOn) {
    openExercise(1, 0, neckList(30));
    ASSERT_TRUE(waitPlaying());
    ASSERT_TRUE(tapControl("Audio settings"));
    ASSERT_TRUE(waitTop("prescription-audio-settings"));
    EXPECT_FALSE(player()->isPlaying());
    for (const char* text : {"Audio Settings", "Select the types of audio you'd like to hear during each exercise.",
                             "Exercise Name", "Exercise name at beginning of set", "Timing Cues",
                             "Countdowns and half-way notifications", "Form Tips",
                             "Guidance on setting up each exercise ", "CONFIRM"})
        EXPECT_TRUE(waitText(text, 2000ms)) << text;
    ui().waitFor([] { return false; }, 300ms);
    shot("player-settings");

    ASSERT_TRUE(ui().tapText("Exercise Name"));
    ASSERT_TRUE(ui().waitFor([&] { return !container().read(prescriptionAudioSettingsControllerProvider).audioName; }));
    EXPECT_FALSE(ui().findByObjectName("audioNameRow")->property("value").toBool());
    ASSERT_TRUE(ui().tapText("CONFIRM"));
    ASSERT_TRUE(waitTop("prescription"));
    EXPECT_TRUE(waitPlaying());
}

// The dialog loaded alone: each row flips its own flag of the prescription's settings, shows it,
// and leaves the workout's settings alone.
TEST_F(PrescriptionView, EachSettingsRowFlipsAndShowsItsOwnFlag) {
    _harness = std::make_unique<ViewHarness>(_module);
    ASSERT_TRUE(_harness->loadQml("import QtQuick\nimport Kinlo\nRectangle { color: \"white\"; "
                                  "PrescriptionAudioSettingsContent { width: 342; anchors.centerIn: parent } }"))
        << _harness->errors().toStdString();
    const AudioSettings allOn{.audioName = true, .timingCues = true, .formTips = true};
    expectEachRowFlipsItsOwnFlag(
        ui(), [&] { return container().read(prescriptionAudioSettingsControllerProvider); },
        [&] { EXPECT_EQ(container().read(audioSettingsControllerProvider), allOn); });
}

// The spoken sounds follow the prescription's settings: the name only with "Exercise Name", the
// tips only with "Form Tips", the name first.
TEST_F(PrescriptionView, TheSpokenSoundsFollowTheNameAndTipsSettings) {
    const QString name = QString::fromStdString(mediaUrl("neck-name.mp3"));
    const QString tips = QString::fromStdString(mediaUrl("neck-cue.mp3"));
    struct Case {
        bool audioName;
        bool formTips;
        QStringList playlist;
    };
    for (const Case& c : {Case{true, true, {name, tips}}, Case{false, true, {tips}}, Case{true, false, {name}},
                          Case{false, false, {}}}) {
        SCOPED_TRACE(std::string("name ") + (c.audioName ? "on" : "off") + ", tips " + (c.formTips ? "on" : "off"));
        auto& settings = container().read(prescriptionAudioSettingsControllerProvider.notifier());
        if (!c.audioName) settings.setAudioName();
        if (!c.formTips) settings.setFormTips();
        _harness.reset();
        openExercise(1, 0, neckList(30));
        ASSERT_TRUE(waitPlaying());
        EXPECT_EQ(player()->soundPlaylist(), c.playlist);
        if (!c.audioName) settings.setAudioName();
        if (!c.formTips) settings.setFormTips();
    }
}

TEST_F(PrescriptionView, TheEndPreviewsTheNextWhichTakesThePlaceOfTheFinishedOne) {
    openExercise(1, 0, neckList(2));
    ASSERT_TRUE(waitTop("prescription-preview", 10000ms));
    EXPECT_EQ(routeNames(), (std::vector<std::string>{"prescriptions", "prescription", "prescription-preview"}));
    for (const char* text : {"GET READY", "NEXT PRESCRIPTION", "Chin Tucks"}) EXPECT_TRUE(waitText(text)) << text;
    QQuickItem* video = ui().findByObjectName("previewVideo");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->width(), 300);
    EXPECT_EQ(video->height(), 300);
    QElapsedTimer shownFor;
    shownFor.start();
    QQuickItem* countdown = shown("previewCountdown");
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown->property("text").toString(), "0:05");
    ui().waitFor([] { return false; }, 600ms);
    shot("preview");

    // After its 5-second countdown: the next exercise replaces the finished one.
    ASSERT_TRUE(ui().waitFor([&] { return _module.topRoute() == "prescription" && topArgument("prescribedExerciseId") == 2; },
                             9000ms));
    EXPECT_GE(shownFor.elapsed(), 4500) << "the preview's countdown ended early";
    EXPECT_EQ(routeNames(), (std::vector<std::string>{"prescriptions", "prescription"}));
    EXPECT_EQ(topArgument("index"), 1);
    EXPECT_TRUE(waitText("Chin Tucks"));
}

// The cues shown, the sound settings do not pause, so the countdown can end behind them: the
// preview opens over the settings and then the next exercise takes the finished one's place. The
// settings go with the page they were opened from, in the stack and on screen alike.
TEST_F(PrescriptionView, ThePreviewReplacingThePageUnderTheSettingsTakesThemAlong) {
    openExercise(1, 0, neckList(3));
    ASSERT_TRUE(waitPlaying());
    ASSERT_TRUE(tapControl("Pause"));
    ASSERT_TRUE(tapControl("Show instructions"));
    ASSERT_TRUE(ui().waitFor([&] { return player()->isPlaying(); }));
    ASSERT_TRUE(tapControl("Audio settings"));
    ASSERT_TRUE(waitTop("prescription-audio-settings"));
    EXPECT_TRUE(player()->isPlaying());
    EXPECT_TRUE(waitDrawnAsStacked());

    ASSERT_TRUE(waitTop("prescription-preview", 8000ms));
    EXPECT_EQ(routeNames(),
              (std::vector<std::string>{"prescriptions", "prescription", "prescription-audio-settings",
                                        "prescription-preview"}));
    EXPECT_TRUE(waitDrawnAsStacked());

    ASSERT_TRUE(ui().waitFor(
        [&] { return _module.topRoute() == "prescription" && topArgument("prescribedExerciseId") == 2; },
        9000ms));
    EXPECT_EQ(routeNames(), (std::vector<std::string>{"prescriptions", "prescription"}));
    EXPECT_TRUE(waitDrawnAsStacked()) << ::testing::PrintToString(drawnRoutes());
    ASSERT_TRUE(waitShown("prescriptionContent", 8000ms));
    ASSERT_TRUE(ui().waitFor([&] { return player() && player()->name() == "Chin Tucks"; }));
    // A dialog layer goes with the deletion QML defers to the next turn: no dim layer stays over the page.
    EXPECT_TRUE(ui().waitFor([&] { return shown("kinloDialogBarrier") == nullptr; }, 1000ms));
    shot("replaced-under-settings");

    // Back leaves the new page for the list, on screen too.
    ASSERT_TRUE(tapControl("Back"));
    ASSERT_TRUE(waitTop("prescriptions"));
    EXPECT_EQ(routeNames(), (std::vector<std::string>{"prescriptions"}));
    EXPECT_TRUE(waitDrawnAsStacked()) << ::testing::PrintToString(drawnRoutes());
}

// The module's clock four times as fast, for waits that nothing shortens.
class PrescriptionViewOnAFastClock : public PrescriptionView {
protected:
    static constexpr double kScale = 4;
    PrescriptionViewOnAFastClock() : PrescriptionView(kScale) {}
    // `time` on the module's clock.
    void waitModuleTime(std::chrono::milliseconds time) {
        ui().waitFor([] { return false; }, std::chrono::milliseconds(static_cast<long>(time.count() / kScale)));
    }
};

TEST_F(PrescriptionViewOnAFastClock, ThePreviewsBackArrowOnlyClosesIt) {
    openExercise(1, 0, neckList(2));
    ASSERT_TRUE(waitTop("prescription-preview", 10000ms));
    ASSERT_TRUE(ui().waitFor([&] { return shown("previewBackButton") != nullptr; }));
    ASSERT_TRUE(ui().tap(shown("previewBackButton")));
    ASSERT_TRUE(waitTop("prescription"));
    EXPECT_EQ(topArgument("prescribedExerciseId"), 1);
    // The preview's countdown went with it: nothing replaces the page later.
    waitModuleTime(6000ms);
    EXPECT_EQ(routeNames(), (std::vector<std::string>{"prescriptions", "prescription"}));
    EXPECT_EQ(topArgument("prescribedExerciseId"), 1);
    EXPECT_EQ(timeShown(), "0:00");

    // Play on the finished exercise ends it again at once: the preview is back.
    ASSERT_TRUE(tapControl("Play"));
    EXPECT_TRUE(waitTop("prescription-preview"));
}

TEST_F(PrescriptionView, TheLastExercisePreviewsTheFirst) {
    openExercise(3, 1, Json::array({segment(1, "Neck", Json::array({prescribed(1, "Neck Turns", 8, "neck")})),
                                    segment(2, "Shoulders", Json::array({prescribed(3, "Wall Angels", 30, "reach")}))}));
    ASSERT_TRUE(waitPlaying());
    ASSERT_TRUE(tapControl("Next"));
    ASSERT_TRUE(waitTop("prescription-preview"));
    EXPECT_TRUE(waitText("Neck Turns"));
    ASSERT_TRUE(ui().tap(shown("previewNextButton")));
    ASSERT_TRUE(ui().waitFor([&] { return _module.topRoute() == "prescription" && topArgument("prescribedExerciseId") == 1; }));
    EXPECT_EQ(topArgument("index"), 0);
}

// Restart reads "Restart"; the exercise before it is a second action, there only when there is one.
TEST_F(PrescriptionView, GoingToThePreviousExerciseIsAReadersSecondActionOfRestart) {
    openExercise(2, 1);
    QQuickItem* restart = control("Restart");
    ASSERT_NE(restart, nullptr);
    EXPECT_EQ(restart->property("secondAction").toString(), "Previous exercise");
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(restart);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->actionInterface(), nullptr);
    EXPECT_TRUE(node->actionInterface()->actionNames().contains("Previous exercise"));
    node->actionInterface()->doAction("Previous exercise");
    ASSERT_TRUE(ui().waitFor([&] { return topArgument("prescribedExerciseId") == 1; }));
    EXPECT_EQ(routeNames(), (std::vector<std::string>{"prescriptions", "prescription"}));
    EXPECT_EQ(topArgument("index"), 0);

    // The first exercise has none.
    ASSERT_TRUE(waitShown("prescriptionContent", 8000ms));
    ASSERT_TRUE(ui().waitFor([&] { return player() && player()->name() == "Neck Turns"; }));
    restart = control("Restart");
    ASSERT_NE(restart, nullptr);
    EXPECT_EQ(restart->property("secondAction").toString(), "");
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(restart)->actionInterface()->actionNames().contains(
        "Previous exercise"));
}

// While one exercise plays, the next one's video is fetched into the cache (the preview's, not the
// one after), so the preview and the next page open the local copy.
TEST_F(PrescriptionView, TheNextExercisesVideoIsFetchedAheadIntoTheCache) {
    const std::string next = mediaUrl("bridge.mp4");
    openExercise(1, 0, neckList(30));
    EXPECT_EQ(player()->nextVideoUrl().toStdString(), next);
    EXPECT_TRUE(ui().waitFor([&] { return fetched(next); }, 8000ms));
    EXPECT_FALSE(fetched(mediaUrl("reach.mp4")));
}

TEST_F(PrescriptionView, AVideoThatCannotBeOpenedShowsItsErrorAndTheCountdownRunsOn) {
    openExercise(1, 0, neckList(30, {{"exercise_video", mediaUrl("missing.mp4")}}));
    ASSERT_TRUE(waitShown("prescriptionVideoError", 8000ms));
    EXPECT_NE(ui().findByText("No video found for this exercise"), nullptr);
    EXPECT_EQ(shown("prescriptionVideoProgress"), nullptr);
    ASSERT_TRUE(waitPlaying());
    EXPECT_TRUE(ui().waitFor([&] { return timeShown() == "0:29"; }, 3000ms));
    ASSERT_TRUE(tapControl("Pause"));
    EXPECT_TRUE(ui().waitFor([&] { return control("Play") != nullptr; }));
    shot("player-video-error");
}

// To the background the sound stops and nothing else; back in front nothing changes until play.
TEST_F(PrescriptionView, TheBackgroundStopsTheSoundOnly) {
    openExercise(1, 0, neckList(30));
    ASSERT_TRUE(waitPlaying());
    ASSERT_TRUE(ui().waitFor([&] { return player()->soundPlaying(); }));
    for (Qt::ApplicationState state : {Qt::ApplicationInactive, Qt::ApplicationSuspended})
        QWindowSystemInterface::handleApplicationStateChanged<QWindowSystemInterface::SynchronousDelivery>(state);
    EXPECT_FALSE(player()->soundPlaying());
    EXPECT_TRUE(player()->isPlaying());
    QWindowSystemInterface::handleApplicationStateChanged<QWindowSystemInterface::SynchronousDelivery>(
        Qt::ApplicationActive);
    ui().waitFor([] { return false; }, 300ms);
    EXPECT_FALSE(player()->soundPlaying());
    EXPECT_TRUE(player()->isPlaying());
    ASSERT_TRUE(tapControl("Pause"));
    ASSERT_TRUE(tapControl("Play"));
    EXPECT_TRUE(player()->soundPlaying());
}

TEST_F(PrescriptionView, AnUnreachableAudioUrlLeavesTheExerciseRunning) {
    openExercise(1, 0, neckList(30, {{"exercise_audio_name", "http://127.0.0.1:9/name.mp3"},
                                     {"exercise_audio_cue", ""}}));
    ASSERT_TRUE(waitPlaying());
    EXPECT_TRUE(ui().waitFor([&] { return timeShown() == "0:28"; }, 4000ms));
    EXPECT_NE(shown("prescriptionContent"), nullptr);
}

// The screen starts opening the video while the player page is built; the page plays that one
// rather than opening a second.
TEST_F(PrescriptionView, ThePageOpensOneVideoPlayer) {
    serve(neckList(30));
    _list = container().listen(prescriptionsProvider, [](const AsyncValue<Prescriptions>&) {}, true);
    open(routes::prescriptions());
    ASSERT_TRUE(waitShown("prescriptionsContent", 8000ms));
    const int videos = QtVideoController::liveMediaPlayers();
    _module.stack().push(routes::prescription(1, 0));
    ASSERT_TRUE(ui().waitFor(
        [&] {
            return player() && player()->isPlaying() &&
                   player()->videoState() == PrescriptionContentModel::VideoState::Ready;
        },
        8000ms));
    EXPECT_EQ(QtVideoController::liveMediaPlayers(), videos + 1);
}

// Each exercise left takes its player with it: its model, its video and its sound players are gone
// once it is off the stack, however many were opened one after another.
TEST_F(PrescriptionView, LeavingAnExerciseLeavesNoPlayerBehind) {
    serve(neckList(30));
    _list = container().listen(prescriptionsProvider, [](const AsyncValue<Prescriptions>&) {}, true);
    open(routes::prescriptions());
    ASSERT_TRUE(waitShown("prescriptionsContent", 8000ms));
    const int videos = QtVideoController::liveMediaPlayers();
    const int sounds = QtAudioPlayer::liveMediaPlayers();
    for (std::int64_t id : {1, 2, 3, 1}) {
        SCOPED_TRACE(id);
        _module.stack().push(routes::prescription(id, id - 1));
        ASSERT_TRUE(ui().waitFor(
            [&] {
                return player() && player()->isPlaying() &&
                       player()->videoState() != PrescriptionContentModel::VideoState::Initializing;
            },
            8000ms));
        EXPECT_GT(QtVideoController::liveMediaPlayers(), videos);
        EXPECT_GT(QtAudioPlayer::liveMediaPlayers(), sounds);
        const QPointer<PrescriptionContentModel> model = player();
        _module.stack().pop();
        EXPECT_TRUE(ui().waitFor(
            [&] {
                return model.isNull() && QtVideoController::liveMediaPlayers() == videos &&
                       QtAudioPlayer::liveMediaPlayers() == sounds;
            },
            5000ms))
            << "model " << (model.isNull() ? "gone" : "alive") << ", video players "
            << QtVideoController::liveMediaPlayers() << " (before " << videos << "), sound players "
            << QtAudioPlayer::liveMediaPlayers() << " (before " << sounds << ")";
    }
}

}  // namespace
}  // namespace kinlo::testing
