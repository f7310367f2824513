#pragma once

#include <optional>
#include <string_view>

// Milliseconds since this process started, for start-up timings.
namespace kinlo::host {

// Set by a launcher to its CLOCK_MONOTONIC time (ns) just before exec: a precise start. Without it the
// kernel's start time of the process is used, which has clock-tick (10 ms) resolution.
inline constexpr const char* kLaunchTimeVariable = "KINLO_LAUNCH_MONOTONIC_NS";

double millisecondsSinceProcessStart();

// The start time field of a /proc/<pid>/stat line, in clock ticks since boot; nullopt when malformed.
std::optional<unsigned long long> startTimeTicks(std::string_view statLine);

}  // namespace kinlo::host
