// The timing signals as a user hears them: a prescription of D seconds played on the page in real
// time while the sound server's null sink is recorded from its monitor. For each signal (half-way
// at D / 2, the countdown at 3; both at 3 for D = 6 or 7) it prints the onset of the sound against
// the frame that showed the second, and the longest turn of the UI thread over the run.
// Targets: every onset within 50 ms of its second, no turn over 50 ms.
// Needs a sound server with a null sink: bench/prescriptions/run_audio_cues_bench.sh starts one.
//   build/main/bench/prescriptions/kinlo_audio_cues_bench [seconds...]   (default: 7 30)
#include <QtQml/qqmlextensionplugin.h>

#include <QQuickWindow>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "prescription_bench_support.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace {

using kinlo::bench::Clock;
using namespace std::chrono_literals;

constexpr int kRate = 48000;
// 5 ms per read: the resolution of an onset.
constexpr std::size_t kFrames = kRate / 200;

// Records the monitor of `source` in a thread, each block stamped with when its first sample was
// at the sink (the read's return, less the block and the monitor's latency).
class MonitorRecorder {
public:
    explicit MonitorRecorder(const char* source) {
        pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = kFrames * sizeof(std::int16_t);
        int error = 0;
        _stream = pa_simple_new(nullptr, "kinlo audio cues bench", PA_STREAM_RECORD, source, "monitor", &format, nullptr,
                                &attr, &error);
        if (_stream == nullptr) throw std::runtime_error(std::string("cannot record the monitor: ") + pa_strerror(error));
        _thread = std::thread([this] { run(); });
    }
    ~MonitorRecorder() {
        _stop = true;
        _thread.join();
        pa_simple_free(_stream);
    }

    struct Block {
        Clock::time_point at;
        double rms;
    };
    std::vector<Block> blocks() {
        const std::lock_guard lock(_mutex);
        return _blocks;
    }

private:
    void run() {
        std::vector<std::int16_t> samples(kFrames);
        while (!_stop) {
            int error = 0;
            if (pa_simple_read(_stream, samples.data(), samples.size() * sizeof(std::int16_t), &error) < 0) return;
            const auto now = Clock::now();
            const pa_usec_t latency = pa_simple_get_latency(_stream, &error);
            double sum = 0;
            for (std::int16_t s : samples) sum += static_cast<double>(s) * s;
            const auto blockLength = std::chrono::microseconds(kFrames * 1'000'000 / kRate);
            const std::lock_guard lock(_mutex);
            _blocks.push_back({now - blockLength - std::chrono::microseconds(latency), std::sqrt(sum / kFrames)});
        }
    }

    pa_simple* _stream = nullptr;
    std::thread _thread;
    std::atomic<bool> _stop = false;
    std::mutex _mutex;
    std::vector<Block> _blocks;
};

// The first block from `from` on that is loud after 30 ms of quiet; nullopt when none before `until`.
std::optional<Clock::time_point> onsetAfter(const std::vector<MonitorRecorder::Block>& blocks, Clock::time_point from,
                                            Clock::time_point until) {
    constexpr double kLoud = 300;  // of 32768: well above the silence of the null sink (0)
    int quiet = 0;
    for (const auto& b : blocks) {
        if (b.at < from - 200ms || b.at > until) continue;
        if (b.rms < kLoud) {
            ++quiet;
            continue;
        }
        if (b.at >= from - 100ms && quiet >= 6) return b.at;
        quiet = 0;
    }
    return std::nullopt;
}

struct Signal {
    int second;
    const char* what;
};

int runOnce(int duration, const char* source) {
    using namespace kinlo;
    using namespace kinlo::bench;
    MediaFolderServer server(KINLO_DEMO_MEDIA, 2'000'000);
    Screens screens;
    const std::string url = server.url("/files/bridge.mp4");
    store(screens.cache, url);
    // No spoken name or tip: only the signals are heard.
    Json exercise = kinlo::testing::prescribed(1, "Timed", duration, "bridge",
                                               {{"exercise_audio_name", ""}, {"exercise_audio_cue", ""}});
    exercise["exercise_video"] = url;
    screens.serve(Json::array({kinlo::testing::segment(1, "Everything", Json::array({exercise}))}));
    screens.open(routes::prescriptions());
    runUntil([&] { return screens.shown("prescriptionsContent") != nullptr; }, 10s, "the list");

    MonitorRecorder recorder(source);
    // When each second was first drawn: the first frame swapped after the model reported it.
    // The swap may come on the render thread.
    std::mutex drawnMutex;
    std::map<int, Clock::time_point> drawn;
    std::atomic<int> pendingSecond = -1;
    QObject::connect(&screens.harness->view(), &QQuickWindow::frameSwapped, &screens.harness->view(), [&] {
        const int second = pendingSecond;
        const std::lock_guard lock(drawnMutex);
        if (second >= 0 && !drawn.contains(second)) drawn.emplace(second, Clock::now());
    }, Qt::DirectConnection);

    bool ended = false;
    const QMetaObject::Connection connection = watchPlayer(screens, "Timed", [&](PrescriptionContentModel& model) {
        if (model.isPlaying()) pendingSecond = static_cast<int>(model.seconds());
        if (model.ended()) ended = true;
    });
    // The longest turn of the UI thread from here on.
    double longestTurn = 0;
    auto lastTurn = Clock::now();
    runUntil(
        [&] {
            const auto now = Clock::now();
            longestTurn = std::max(longestTurn, msBetween(lastTurn, now));
            lastTurn = now;
            return ended;
        },
        std::chrono::seconds(duration + 30), "the end of the exercise");
    QObject::disconnect(connection);
    settle(1500ms);
    const auto blocks = recorder.blocks();
    const std::lock_guard lock(drawnMutex);

    std::vector<Signal> cues;
    if (duration / 2 == 3) {
        cues.push_back({3, "half-way and countdown"});
    } else {
        if (duration / 2 > 0) cues.push_back({duration / 2, "half-way"});
        if (duration > 3) cues.push_back({3, "countdown"});
    }
    std::printf("D = %d s: %zu blocks of 5 ms recorded\n", duration, blocks.size());
    int late = 0;
    for (const Signal& s : cues) {
        const auto shown = drawn.find(s.second);
        if (shown == drawn.end()) {
            std::printf("  %-24s at %d: the second was never drawn\n", s.what, s.second);
            ++late;
            continue;
        }
        const auto onset = onsetAfter(blocks, shown->second, shown->second + 900ms);
        if (!onset) {
            std::printf("  %-24s at %d: not heard within 900 ms of the second\n", s.what, s.second);
            ++late;
            continue;
        }
        const double delay = msBetween(shown->second, *onset);
        if (delay > 50) ++late;
        std::printf("  %-24s at %d: heard %+.1f ms after the second was drawn\n", s.what, s.second, delay);
    }
    std::printf("  longest UI-thread turn: %.1f ms\n", longestTurn);
    return late == 0 && longestTurn <= 50 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    kinlo::testing::ViewHarness::ensureApp();
    const char* source = std::getenv("KINLO_BENCH_MONITOR") ? std::getenv("KINLO_BENCH_MONITOR") : "kinlo_null.monitor";
    std::vector<int> durations;
    for (int i = 1; i < argc; ++i) durations.push_back(std::max(1, std::atoi(argv[i])));
    if (durations.empty()) durations = {7, 30};
    int missed = 0;
    try {
        for (int d : durations) missed += runOnce(d, source);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    std::printf(missed == 0 ? "every signal within 50 ms, no turn over 50 ms\n" : "targets missed in %d run(s)\n", missed);
    return missed == 0 ? 0 : 1;
}
