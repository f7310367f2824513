#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kinlo::e2e {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(20);

}  // namespace

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ChildProcess::ChildProcess(const Launch& launch) {
    if (launch.argv.empty()) throw std::runtime_error("no program to run");
    // Everything the child needs is prepared before fork: only async-signal-safe calls after it.
    std::vector<char*> argv;
    for (const std::string& arg : launch.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::map<std::string, std::string> environment;
    for (char** at = environ; *at != nullptr; ++at) {
        const std::string entry(*at);
        const auto equals = entry.find('=');
        if (equals != std::string::npos) environment[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    for (const auto& [name, value] : launch.environment) environment[name] = value;
    std::vector<std::string> entries;
    for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);

    const int out = open(launch.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(launch.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0) {
        if (out >= 0) close(out);
        if (err >= 0) close(err);
        throw std::runtime_error("cannot create the output files of " + launch.argv[0]);
    }
    const std::string workingDir = launch.workingDir.string();
    _pid = fork();
    if (_pid == 0) {
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out);
    close(err);
    if (_pid < 0) throw std::runtime_error("fork failed: " + std::string(std::strerror(errno)));
}

ChildProcess::~ChildProcess() { kill(); }

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    if (_exitCode) return _exitCode;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        int status = 0;
        const pid_t done = waitpid(_pid, &status, WNOHANG);
        if (done == _pid) {
            _exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return _exitCode;
        }
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(kPoll);
    }
}

std::optional<std::string> ChildProcess::waitForLine(const std::filesystem::path& file, const std::string& prefix,
                                                     std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        std::istringstream lines(readText(file));
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with(prefix)) return line.substr(prefix.size());
        }
        if (waitForExit(std::chrono::milliseconds(0)) || std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kPoll);
    }
}

void ChildProcess::kill() {
    if (_pid <= 0 || _exitCode) return;
    ::kill(_pid, SIGTERM);
    if (!waitForExit(std::chrono::seconds(5))) {
        ::kill(_pid, SIGKILL);
        waitForExit(std::chrono::seconds(5));
    }
}

}  // namespace kinlo::e2e
