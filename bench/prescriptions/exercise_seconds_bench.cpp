// One prescription played through on the page, on the module's real Qt scheduler in real time: every
// second the player reports, against the monotonic clock from the moment its countdown started. The
// player rounds the remaining time down, so it reports s once (D - 1 - s) seconds have passed and ends
// at D. Prints the seconds that never came, those out of order, and the lateness of each against its
// due time (target: none missing, none later than one 60 Hz frame, 16.7 ms).
//   xvfb-run -a build/main/bench/prescriptions/kinlo_exercise_seconds_bench [seconds]
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "prescription_bench_support.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace {
// The 1-minute load average: lateness on a shared machine is read against it.
std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one;
}
}  // namespace

int main(int argc, char** argv) {
    using namespace kinlo;
    using namespace kinlo::bench;
    kinlo::testing::ViewHarness::ensureApp();
    const int duration = argc > 1 ? std::max(2, std::atoi(argv[1])) : 60;
    try {
        MediaFolderServer server(KINLO_DEMO_MEDIA, 2'000'000);
        Screens screens;
        const std::string url = server.url("/files/bridge.mp4");
        store(screens.cache, url);
        Json exercise = kinlo::testing::prescribed(1, "Timed", duration, "bridge");
        exercise["exercise_video"] = url;
        screens.serve(Json::array({kinlo::testing::segment(1, "Everything", Json::array({exercise}))}));
        screens.open(routes::prescriptions());
        runUntil([&] { return screens.shown("prescriptionsContent") != nullptr; }, 10s, "the list");

        std::optional<Clock::time_point> started, ended;
        std::map<int, Clock::time_point> firstSeen;
        std::vector<int> order;
        int last = -1;
        const QMetaObject::Connection connection = watchPlayer(screens, "Timed", [&](PrescriptionContentModel& model) {
            const auto now = Clock::now();
            if (!started && model.isPlaying()) started = now;
            if (!started) return;
            const int s = static_cast<int>(model.seconds());
            if (s != last) {
                order.push_back(s);
                firstSeen.emplace(s, now);
                last = s;
            }
            if (!ended && model.ended()) ended = now;
        });
        runUntil([&] { return ended.has_value(); }, std::chrono::seconds(duration + 30), "the end of the exercise");
        QObject::disconnect(connection);

        // Seconds due while the countdown runs: D - 1 (at once) down to 0 (one second before the end).
        std::vector<int> missing;
        double maxLate = 0;
        int maxLateAt = -1, overFrame = 0;
        std::vector<double> lateness;
        for (int s = duration - 1; s >= 0; --s) {
            const auto found = firstSeen.find(s);
            if (found == firstSeen.end()) {
                missing.push_back(s);
                continue;
            }
            const double late = msBetween(*started, found->second) - (duration - 1 - s) * 1000.0;
            lateness.push_back(late);
            if (late > 16.7) ++overFrame;
            if (late > maxLate || maxLateAt < 0) {
                maxLate = late;
                maxLateAt = s;
            }
        }
        const double endLate = msBetween(*started, *ended) - duration * 1000.0;
        int outOfOrder = 0;
        for (std::size_t i = 1; i < order.size(); ++i)
            if (order[i] != order[i - 1] - 1 && !(order[i - 1] == duration && order[i] == duration - 1)) ++outOfOrder;

        std::printf("%d-second exercise on the real scheduler: %zu distinct seconds reported\n", duration, firstSeen.size());
        std::printf("missing seconds: %zu", missing.size());
        for (int s : missing) std::printf(" %d", s);
        std::printf("\nsteps other than one second down: %d\n", outOfOrder);
        std::printf("max lateness of a second: %.1f ms (at %d), seconds later than 16.7 ms: %d\n", maxLate, maxLateAt,
                    overFrame);
        std::printf("median lateness %.1f ms; machine load while it ran: %s\n", median(lateness), loadAverage().c_str());
        std::printf("end reported %.1f ms after it was due\n", endLate);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 0;
}
