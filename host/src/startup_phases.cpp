#include "startup_phases.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "process_clock.h"

namespace kinlo::host {

std::vector<StartupPhase> startupPhases(std::vector<startup::Mark> marks, double processStartMs) {
    std::stable_sort(marks.begin(), marks.end(),
                     [](const startup::Mark& a, const startup::Mark& b) { return a.wallMs < b.wallMs; });
    std::vector<StartupPhase> phases;
    double wall = processStartMs;
    double cpu = 0;
    long rss = 0;
    for (const auto& mark : marks) {
        phases.push_back({mark.phase, mark.wallMs - wall, mark.cpuMs - cpu, mark.peakRssKb - rss});
        wall = mark.wallMs;
        cpu = mark.cpuMs;
        rss = mark.peakRssKb;
    }
    return phases;
}

std::string startupPhaseLines() {
    // The marks' clock is the monotonic one the launcher's start time is taken on.
    const double now =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const double start = now - millisecondsSinceProcessStart();
    std::string lines;
    for (const auto& phase : startupPhases(startup::marks(), start)) {
        char line[160];
        const int n = std::snprintf(line, sizeof line, "phase: %s wall=%.2f cpu=%.2f rss=%ld\n",
                                    phase.name.c_str(), phase.wallMs, phase.cpuMs, phase.peakRssKb);
        if (n > 0) lines.append(line, std::size_t(std::min(n, int(sizeof line) - 1)));
    }
    return lines;
}

}  // namespace kinlo::host
