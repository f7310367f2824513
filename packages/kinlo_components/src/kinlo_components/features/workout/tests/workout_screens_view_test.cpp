#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QQuickItem>
#include <memory>
#include <string>

#include "kinlo_components/features/workout/presentation/audio_settings_controller.h"
#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_testing/fake_audio_player.h"
#include "kinlo_view_testing/test_module.h"
#include "kinlo_view_testing/view_harness.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace kinlo {
namespace {

using namespace std::chrono_literals;
using testing::ViewHarness;

// The waiting screens of a session and the workout's audio settings, each loaded alone.
class WorkoutScreensView : public ::testing::Test {
protected:
    void SetUp() override { ViewHarness::ensureApp(); }
    void TearDown() override { _harness.reset(); }

    void load(const QString& qml) {
        _harness = std::make_unique<ViewHarness>(_module);
        ASSERT_TRUE(_harness->loadQml("import QtQuick\nimport Kinlo\n" + qml)) << _harness->errors().toStdString();
    }
    ViewHarness& ui() { return *_harness; }
    void shot(const QString& name) { EXPECT_FALSE(_harness->screenshot("workout/" + name).isEmpty()); }

    ManualScheduler _media;
    FakeAudioPlayerFactory _audio{_media};
    testing::TestModule _module{nullptr, nullptr, nullptr, &_audio};
    std::unique_ptr<ViewHarness> _harness;
};

TEST_F(WorkoutScreensView, PhaseScreenPlaysTheWelcomeOnceCountsDownAndMovesOn) {
    load(R"(WorkoutSessionShowPhaseScreen {
        property int forwards: 0
        seconds: 2; currentNumberBlock: 2; totalBlocks: 3; blockName: "Lower Body Burn"
        onForward: forwards++
    })");
    EXPECT_NE(ui().findByText("STARTING IN"), nullptr);
    EXPECT_NE(ui().findByText("PHASE 2 / 3"), nullptr);
    EXPECT_NE(ui().findByText("Lower Body Burn"), nullptr);
    EXPECT_NE(ui().findByText("0:02"), nullptr);
    ASSERT_EQ(_audio.created.size(), 1u);
    EXPECT_EQ(_audio.created[0]->calls, (std::vector<std::string>{"load asset:assets/audio/audio-welcome.mp3", "play"}));
    shot("phase");

    EXPECT_TRUE(ui().waitFor([&] { return ui().root()->property("forwards").toInt() == 1; }, 4000ms));
    EXPECT_NE(ui().findByText("0:00"), nullptr);
    // Ended once; no second sound.
    ui().waitFor([] { return false; }, 300ms);
    EXPECT_EQ(ui().root()->property("forwards").toInt(), 1);
    EXPECT_EQ(_audio.created.size(), 1u);
    EXPECT_EQ(_audio.created[0]->calls, (std::vector<std::string>{"load asset:assets/audio/audio-welcome.mp3", "play"}));

    // The arrows read as what they do.
    ASSERT_NE(ui().findByObjectName("sessionBackArrow"), nullptr);
    EXPECT_EQ(ui().findByObjectName("sessionBackArrow")->property("label").toString(), "Back");
    EXPECT_EQ(ui().findByObjectName("sessionForwardArrow")->property("label").toString(), "Next");
    ASSERT_TRUE(ui().tapObject("sessionForwardArrow"));
    EXPECT_EQ(ui().root()->property("forwards").toInt(), 2);
}

TEST_F(WorkoutScreensView, ComingUpSaysGetReadyBeforeTheFirstMoveAndTakeARestLater) {
    struct Case {
        int move;
        QString label;
        QString absent;
    };
    for (const Case& c : {Case{1, "GET READY", "TAKE A REST"}, Case{2, "TAKE A REST", "GET READY"}}) {
        load(QString(R"(WorkoutSessionComingUpScreen {
            seconds: 5; currentNumberExercise: %1; exerciseName: "Glute Bridge"
        })").arg(c.move));
        EXPECT_NE(ui().findByText(c.label), nullptr) << c.move;
        EXPECT_TRUE(ui().visibleTextsContaining({c.absent}).isEmpty()) << c.move;
        EXPECT_NE(ui().findByText("NEXT EXERCISE"), nullptr);
        EXPECT_NE(ui().findByText("Glute Bridge"), nullptr);
        EXPECT_NE(ui().findByText("0:05"), nullptr);
        // No sound on this screen.
        EXPECT_TRUE(_audio.created.empty());
        if (c.move == 1) shot("coming_up");
    }
}

TEST_F(WorkoutScreensView, CompleteScreenShowsTheFourCardsAndPlaysTheCompleteSound) {
    load(R"(WorkoutSessionCompleteScreen {
        property int closes: 0
        workoutName: "Core Basics"; workoutDuration: 20; totalExercises: 7
        workoutAreaOfBody: "Core"; workoutModality: "Strength"
        onClose: closes++
    })");
    for (const char* text : {"CORE BASICS", "Complete", "Time", "20 min", "Exercises", "7", "Body Area", "Core", "Focus",
                             "Strength"})
        EXPECT_NE(ui().findByText(text), nullptr) << text;
    ASSERT_EQ(_audio.created.size(), 1u);
    EXPECT_EQ(_audio.created[0]->calls, (std::vector<std::string>{"load asset:assets/audio/audio-complete.mp3", "play"}));
    shot("complete");
    ASSERT_TRUE(ui().tapObject("completeCloseButton"));
    EXPECT_EQ(ui().root()->property("closes").toInt(), 1);
}

TEST_F(WorkoutScreensView, AudioSettingsRowsFlipTheWorkoutFlagsOnly) {
    load("Rectangle { color: \"white\"; AudioSettingsContent { width: 342; anchors.centerIn: parent } }");
    EXPECT_NE(ui().findByText("Audio Settings"), nullptr);
    EXPECT_NE(ui().findByText(QString::fromUtf8("Select the types of audio you\u2019d like to hear during each exercise.")),
              nullptr);
    EXPECT_NE(ui().findByText("Confirm"), nullptr);
    shot("audio_settings");

    ASSERT_TRUE(ui().tapObject("audioNameRow"));
    EXPECT_TRUE(ui().waitFor([&] { return !_module.container().read(audioSettingsControllerProvider).audioName; }));
    EXPECT_TRUE(_module.container().read(audioSettingsControllerProvider).timingCues);
    ASSERT_TRUE(ui().tapObject("audioNameRow"));
    EXPECT_TRUE(ui().waitFor([&] { return _module.container().read(audioSettingsControllerProvider).audioName; }));
}

}  // namespace
}  // namespace kinlo
