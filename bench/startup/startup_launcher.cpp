// Runs one program once for the start-up benchmark: passes it the launch time, reads the
// "first-frame-ms: T" line it prints, and reports that time with the child's peak memory and the
// CPU it used in all (it exits at its first frame, so that is the CPU up to it; unlike the wall
// time it does not grow when other processes share the cores):
//   first_frame_ms=T max_rss_kb=K cpu_ms=C [main_ms=M] [wall.PHASE=W cpu.PHASE=P rss.PHASE=K ...]
// main_ms is there when the program also printed "main-ms: M" (the first-frame probe does); wall.PHASE,
// cpu.PHASE and rss.PHASE for each "phase: PHASE wall=W cpu=P rss=K" line it printed, and then their
// sums at_frame_cpu (ms) and at_frame_rss (KB): the CPU and peak memory at the first frame, before the exit.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_launcher PROGRAM [ARGS...]\n");
        return 2;
    }
    int output[2];
    if (pipe(output) != 0) {
        std::perror("startup_launcher: pipe");
        return 1;
    }
    timespec launched{};
    clock_gettime(CLOCK_MONOTONIC, &launched);
    const std::string launchNs = std::to_string(launched.tv_sec * 1000000000LL + launched.tv_nsec);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("startup_launcher: fork");
        return 1;
    }
    if (child == 0) {
        setenv("KINLO_LAUNCH_MONOTONIC_NS", launchNs.c_str(), 1);
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        execv(argv[1], argv + 1);
        std::perror("startup_launcher: exec");
        _exit(127);
    }
    close(output[1]);
    // A program that never draws what it waits for must not hang the benchmark.
    constexpr int kTimeoutMs = 60000;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += kTimeoutMs / 1000;
    std::string text;
    char buffer[4096];
    while (true) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long left = (deadline.tv_sec - now.tv_sec) * 1000LL + (deadline.tv_nsec - now.tv_nsec) / 1000000;
        pollfd readable{output[0], POLLIN, 0};
        if (left <= 0 || poll(&readable, 1, int(left)) == 0) {
            std::fprintf(stderr, "startup_launcher: %s drew no first frame within %d ms\n", argv[1], kTimeoutMs);
            kill(child, SIGKILL);
            break;
        }
        const ssize_t n = read(output[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, std::size_t(n));
    }
    close(output[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("startup_launcher: wait4");
        return 1;
    }
    const auto at = text.find("first-frame-ms: ");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) {
        std::fprintf(stderr, "startup_launcher: %s exited with status %d without a first frame; output:\n%s\n",
                     argv[1], status, text.c_str());
        return 1;
    }
    const double ms = std::strtod(text.c_str() + at + std::strlen("first-frame-ms: "), nullptr);
    const auto msOf = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    std::printf("first_frame_ms=%.2f max_rss_kb=%ld cpu_ms=%.2f", ms, usage.ru_maxrss,
                msOf(usage.ru_utime) + msOf(usage.ru_stime));
    if (const auto main = text.find("main-ms: "); main != std::string::npos) {
        std::printf(" main_ms=%.2f", std::strtod(text.c_str() + main + std::strlen("main-ms: "), nullptr));
    }
    // The phases end at the first frame: their sums are the CPU and the peak memory up to it, the
    // exit left out.
    double phasesCpu = 0;
    long phasesRss = 0;
    bool phased = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        char phase[96];
        double wall = 0;
        double cpu = 0;
        long rss = 0;
        if (std::sscanf(line.c_str(), "phase: %95s wall=%lf cpu=%lf rss=%ld", phase, &wall, &cpu, &rss) == 4) {
            std::printf(" wall.%s=%.2f cpu.%s=%.2f rss.%s=%ld", phase, wall, phase, cpu, phase, rss);
            phasesCpu += cpu;
            phasesRss += rss;
            phased = true;
        }
    }
    if (phased) std::printf(" at_frame_cpu=%.2f at_frame_rss=%ld", phasesCpu, phasesRss);
    std::printf("\n");
    return 0;
}
