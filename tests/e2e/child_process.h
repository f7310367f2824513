#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kinlo::e2e {

// A program run by a test, its output captured in files. Killed when dropped while still running.
class ChildProcess {
public:
    struct Launch {
        std::vector<std::string> argv;
        std::filesystem::path workingDir;
        std::map<std::string, std::string> environment;  // added to (or replacing in) the test's own
        std::filesystem::path stdoutFile;
        std::filesystem::path stderrFile;
    };

    explicit ChildProcess(const Launch& launch);  // throws std::runtime_error when it cannot start
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit code once the process ends within `timeout` (128 + signal when a signal ended it).
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // Polls `file` until it holds a line that begins with `prefix`; returns the rest of that line.
    std::optional<std::string> waitForLine(const std::filesystem::path& file, const std::string& prefix,
                                           std::chrono::milliseconds timeout);
    void kill();
    pid_t pid() const { return _pid; }

private:
    pid_t _pid = -1;
    std::optional<int> _exitCode;
};

std::string readText(const std::filesystem::path& file);

}  // namespace kinlo::e2e
