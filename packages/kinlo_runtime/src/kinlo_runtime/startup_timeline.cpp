#include "kinlo_runtime/startup_timeline.h"

#include <sys/resource.h>

#include <chrono>
#include <mutex>

namespace kinlo::startup {

namespace {

// A process that starts modules again and again keeps a bounded list: marks past this are dropped.
constexpr std::size_t kMaxMarks = 256;

struct Timeline {
    std::mutex mutex;
    std::vector<Mark> marks;
};

// Never destroyed: a render thread may still mark while the process exits.
Timeline& timeline() {
    static Timeline& instance = *new Timeline;
    return instance;
}

}  // namespace

void mark(std::string_view phase) {
    const auto wall = std::chrono::steady_clock::now().time_since_epoch();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    Mark made{std::string(phase), std::chrono::duration<double, std::milli>(wall).count(),
              ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss};
    auto& line = timeline();
    const std::lock_guard lock(line.mutex);
    if (line.marks.size() < kMaxMarks) line.marks.push_back(std::move(made));
}

std::vector<Mark> marks() {
    auto& line = timeline();
    const std::lock_guard lock(line.mutex);
    return line.marks;
}

void clear() {
    auto& line = timeline();
    const std::lock_guard lock(line.mutex);
    line.marks.clear();
}

}  // namespace kinlo::startup
