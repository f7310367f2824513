#pragma once

#include <string>
#include <vector>

#include "kinlo_runtime/startup_timeline.h"

// The start-up timeline of a process, printed for the start-up bench.
namespace kinlo::host {

// One phase: the time between the mark that ends it and the one before (for the first, the start of
// the process), on the wall clock, in the process's CPU and in the growth of its peak memory.
struct StartupPhase {
    std::string name;
    double wallMs = 0;
    double cpuMs = 0;
    long peakRssKb = 0;
};

// The phases of `marks` in time order (marks of several threads interleave). `processStartMs` is the
// process's start on the marks' clock; CPU and memory count from 0 there.
std::vector<StartupPhase> startupPhases(std::vector<startup::Mark> marks, double processStartMs);

// One line "phase: NAME wall=MS cpu=MS rss=KB" per phase of this process's timeline so far.
std::string startupPhaseLines();

}  // namespace kinlo::host
