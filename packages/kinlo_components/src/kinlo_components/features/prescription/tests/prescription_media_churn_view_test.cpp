#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <random>

#include "kinlo_components/features/prescription/tests/prescription_view_support.h"
#include "kinlo_components/features/prescription/ui/prescription_page_models.h"
#include "media_server.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace kinlo::testing {
namespace {

// Exercise pages opened and left at random moments, hundreds of times in one process: videos from
// the cache and streamed, spoken sounds from the network, the bundled signals of short countdowns.
// Whatever the timing, nothing crashes or hangs, and every player goes with its page.
class PrescriptionMediaChurn : public PrescriptionScreens {
protected:
    // Short countdowns put the signals inside the time a page stays: D = 2 signals half-way after
    // 1 s, D = 4 counts down after 1 s, D = 6 plays both at once after 3 s.
    Json churnList() {
        Json exercises = Json::array();
        const std::vector<std::string> media{"neck", "bridge", "reach", "back", "plank", "lunge"};
        for (std::size_t i = 0; i < media.size(); ++i) {
            const std::string& m = media[i];
            const auto id = static_cast<std::int64_t>(i + 1);
            const bool streamed = i % 2 == 0;
            exercises.push_back(prescribed(id, "Move " + m, 2 + 2 * static_cast<std::int64_t>(i % 3), m,
                                           {{"exercise_video", streamed ? _media.url("/files/" + m + ".mp4")
                                                                        : mediaUrl(m + ".mp4")},
                                            {"exercise_audio_name", _media.url("/files/" + m + "-name.mp3")},
                                            {"exercise_audio_cue", i == 3 ? _media.url("/missing")
                                                                          : _media.url("/files/" + m + "-cue.mp3")}}));
        }
        return Json::array({segment(1, "Neck", exercises)});
    }

    PrescriptionContentModel* player() const {
        QQuickItem* content = shown("prescriptionContent");
        return content ? qvariant_cast<PrescriptionContentModel*>(content->property("model")) : nullptr;
    }

    MediaServer _media{KINLO_DEMO_MEDIA};
    Subscription _list;
};

TEST_F(PrescriptionMediaChurn, PagesLeftAtAnyMomentLeaveNoPlayerAndNeverStallTheUi) {
    const Json list = churnList();
    serve(list);
    // Half the videos are in the cache before their page opens.
    for (const char* m : {"bridge", "back", "lunge"}) {
        auto fetched = _files.fetch(mediaUrl(std::string(m) + ".mp4"));
        startDetached(std::move(fetched), [](Outcome<CachedFile>) {});
    }
    _list = container().listen(prescriptionsProvider, [](const AsyncValue<Prescriptions>&) {}, true);
    open(routes::prescriptions());
    ASSERT_TRUE(waitShown("prescriptionsContent", 8000ms));
    const int videos = QtVideoController::liveMediaPlayers();
    const int sounds = QtAudioPlayer::liveMediaPlayers();

    // The longest turn of the UI thread, as a 10 ms timer sees it.
    QElapsedTimer sinceTick;
    qint64 longestTurn = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestTurn = std::max(longestTurn, sinceTick.restart());
    });

    std::mt19937 random(20270103);
    std::uniform_int_distribution<int> exercise(0, 5);
    std::uniform_int_distribution<int> stay(0, 1500);
    int played = 0;
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        const int index = exercise(random);
        const int ms = stay(random);
        SCOPED_TRACE("round " + std::to_string(round) + ", exercise " + std::to_string(index + 1) + ", " +
                     std::to_string(ms) + " ms");
        _module.stack().push(routes::prescription(index + 1, index));
        // From the moment the page shows; a fifth of the rounds leave while it still comes in.
        if (round % 5 != 0) {
            ASSERT_TRUE(waitShown("prescriptionContent", 8000ms));
        }
        sinceTick.start();
        ticker.start(10);
        ui().waitFor([] { return false; }, std::chrono::milliseconds(ms));
        ticker.stop();
        if (PrescriptionContentModel* model = player(); model != nullptr && model->isPlaying()) ++played;
        // The countdown's end may have put the preview over it: everything above the list goes.
        while (_module.stack().entries().size() > 1) _module.stack().pop();
        if (round % 40 == 39) {
            // Now and then everything settles: by then the players left are gone.
            EXPECT_TRUE(ui().waitFor(
                [&] {
                    return QtVideoController::liveMediaPlayers() == videos && QtAudioPlayer::liveMediaPlayers() == sounds;
                },
                5000ms))
                << QtVideoController::liveMediaPlayers() << " video players, " << QtAudioPlayer::liveMediaPlayers()
                << " sound players";
        }
    }
    EXPECT_GT(played, kRounds / 4) << "the pages played";
    // A turn spent on the media's teardown or a second sound shows here (page builds take tens of ms).
    EXPECT_LT(longestTurn, 400) << "the UI thread stalled";
    EXPECT_GT(_media.requests("/files/neck-name.mp3"), 0);
    EXPECT_GT(_media.requests("/files/neck.mp4"), 0);
}

}  // namespace
}  // namespace kinlo::testing
