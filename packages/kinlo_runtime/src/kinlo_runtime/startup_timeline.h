#pragma once

#include <string>
#include <string_view>
#include <vector>

// The process's start-up as a list of marks, each ending one phase: where the time to the first
// frame goes. Kept in memory only; the start-up bench's programs print it. Any thread may mark.
namespace kinlo::startup {

struct Mark {
    std::string phase;
    // On the monotonic clock; the CPU of the whole process (every thread) and its peak memory so far.
    double wallMs = 0;
    double cpuMs = 0;
    long peakRssKb = 0;
};

// Ends the phase `phase` now (past a few hundred marks, nothing more is kept).
void mark(std::string_view phase);
// The marks so far, in the order they were made.
std::vector<Mark> marks();
// Forgets every mark (a module started again starts a new timeline).
void clear();

}  // namespace kinlo::startup
