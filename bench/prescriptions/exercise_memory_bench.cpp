// Twenty exercises opened and left in one process, each played until its video shows: the resident
// memory after the second and after the last. No player, countdown or audio output may outlive its
// screen, so the two stay within a few MB. Each figure is taken once the screen's media players are
// deleted and the memory they freed was handed back; stderr has every exercise's figure.
//   xvfb-run -a build/main/bench/prescriptions/kinlo_exercise_memory_bench [count [no-video]]
#include <QtQml/qqmlextensionplugin.h>

#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>

#include "kinlo_components/features/prescription/tests/prescription_view_support.h"
#include "kinlo_components/features/prescription/ui/prescription_page_models.h"
#include "kinlo_qt/qt_audio_player.h"
#include "kinlo_qt/qt_video_player.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace kinlo::testing {
namespace {

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The fixture's parts without its test body.
class Bench : public PrescriptionScreens {
public:
    void TestBody() override {}

    // `videos` false: every video fails to open, which leaves the video player out of the figure.
    int run(int count, bool videos) {
        SetUp();
        const char* media[] = {"neck", "bridge", "reach", "plank", "back"};
        Json exercises = Json::array();
        for (int i = 0; i < count; ++i) {
            Json exercise = prescribed(i + 1, "Exercise " + std::to_string(i + 1), 30, media[i % 5]);
            if (!videos) exercise["exercise_video"] = mediaUrl("missing.mp4");
            exercises.push_back(exercise);
        }
        serve(Json::array({segment(1, "Everything", exercises)}));
        open(routes::prescriptions());
        if (!waitShown("prescriptionsContent", 10000ms)) return 1;
        double second = 0;
        for (int i = 0; i < count; ++i) {
            _module.stack().push(routes::prescription(i + 1, i));
            const bool playing = ui().waitFor(
                [&] {
                    QQuickItem* content = shown("prescriptionContent");
                    auto* model = content ? qvariant_cast<PrescriptionContentModel*>(content->property("model")) : nullptr;
                    return model != nullptr && model->isPlaying() &&
                           model->videoState() != PrescriptionContentModel::VideoState::Initializing;
                },
                10000ms);
            if (!playing) {
                std::fprintf(stderr, "exercise %d never played\n", i + 1);
                return 1;
            }
            ui().waitFor([] { return false; }, 300ms);
            _module.stack().pop();
            ui().waitFor([&] { return shown("prescriptionContent") == nullptr; }, 5000ms);
            ui().waitFor([] { return false; }, 200ms);
            // No event loop runs here (only waits): objects left for a later turn go now.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Measured once the players are gone and the memory they freed was handed back (half a
            // second after they went): what the allocator still holds of the screen is no leak.
            ui().waitFor([] { return QtVideoController::liveMediaPlayers() == 0 && QtAudioPlayer::liveMediaPlayers() == 0; },
                         5000ms);
            ui().waitFor([] { return false; }, 700ms);
            if (i == 1) second = residentMb();
            std::fprintf(stderr, "exercise %d left: %.1f MB, media players alive: %d video, %d sound\n", i + 1,
                         residentMb(), QtVideoController::liveMediaPlayers(), QtAudioPlayer::liveMediaPlayers());
        }
        const double last = residentMb();
        // What the allocator still keeps of freed memory (no leak), and what handing it back costs.
        const auto trimStart = std::chrono::steady_clock::now();
        malloc_trim(0);
        const auto trimTook = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - trimStart);
        std::fprintf(stderr, "after malloc_trim: %.1f MB (%.1f ms)\n", residentMb(), trimTook.count());
        std::printf("resident-mb-after-2: %.1f\nresident-mb-after-%d: %.1f\ngrowth-mb: %.1f\n", second, count, last,
                    last - second);
        TearDown();
        return 0;
    }
};

}  // namespace
}  // namespace kinlo::testing

int main(int argc, char** argv) {
    kinlo::testing::ViewHarness::ensureApp();
    const int count = argc > 1 ? std::atoi(argv[1]) : 20;
    kinlo::testing::Bench bench;
    const bool videos = !(argc > 2 && std::string(argv[2]) == "no-video");
    return bench.run(count < 2 ? 2 : count, videos);
}
