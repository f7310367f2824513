// Preloaded (LD_PRELOAD) into a host under the start-up bench, so that a host without Qt of its own (the
// plain C host) is timed exactly as kinlo-host is. It writes to stdout, in milliseconds since the
// launch time in KINLO_LAUNCH_MONOTONIC_NS:
//   main-ms: T         when main is entered: the dynamic loader has loaded and relocated every
//                      library and their initialisers have run
//   first-frame-ms: T  when the first frame showing KINLO_PROBE_FIRST_FRAME_OF (a selector such as
//                      "text:Test your moves") has been swapped; then it ends the process
#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "first_frame_watcher.h"
#include "script.h"

namespace {

double msSinceLaunch() {
    const char* launch = std::getenv("KINLO_LAUNCH_MONOTONIC_NS");
    if (launch == nullptr) return -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = now.tv_sec * 1000000000LL + now.tv_nsec;
    return double(ns - std::atoll(launch)) / 1e6;
}

// Straight to the descriptor: stdio buffers would be lost at _exit, and a host may redirect stdout.
void report(const char* what, double ms) {
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%s: %.2f\n", what, ms);
    if (n > 0 && write(STDOUT_FILENO, line, std::size_t(n)) < 0) std::perror("first_frame_probe: write");
}

using MainFn = int (*)(int, char**, char**);
MainFn realMain = nullptr;

int timedMain(int argc, char** argv, char** env) {
    report("main-ms", msSinceLaunch());
    return realMain(argc, argv, env);
}

// Waits for the first Qt Quick window to be exposed, then watches it for the first frame.
class WindowSpotter : public QObject {
public:
    explicit WindowSpotter(std::optional<kinlo::host::Selector> target) : _target(std::move(target)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose || _watching) return false;
        auto* window = qobject_cast<QQuickWindow*>(watched);
        if (window == nullptr) return false;
        _watching = true;
        auto* watcher = new kinlo::host::FirstFrameWatcher(*window, _target, window);
        QObject::connect(watcher, &kinlo::host::FirstFrameWatcher::firstFrame, [] {
            report("first-frame-ms", msSinceLaunch());
            // What a host does after its first frame is not start-up: end here, for every host alike.
            _exit(0);
        });
        return false;
    }

private:
    std::optional<kinlo::host::Selector> _target;
    bool _watching = false;
};

// Called from QCoreApplication's constructor, whoever creates it: the host or the module.
void spotWindows() {
    std::optional<kinlo::host::Selector> target;
    if (const char* text = std::getenv("KINLO_PROBE_FIRST_FRAME_OF"); text != nullptr && *text != '\0') {
        try {
            target = kinlo::host::parseSelector(text);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "first_frame_probe: KINLO_PROBE_FIRST_FRAME_OF: %s\n", error.what());
            _exit(2);
        }
    }
    auto* spotter = new WindowSpotter(std::move(target));
    spotter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(spotter);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(spotWindows)

// glibc's entry into main, wrapped to see when main begins.
extern "C" __attribute__((visibility("default"))) int __libc_start_main(MainFn main, int argc, char** argv,
                                                                         void (*init)(), void (*fini)(),
                                                                         void (*rtldFini)(), void* stackEnd) {
    using StartFn = int (*)(MainFn, int, char**, void (*)(), void (*)(), void (*)(), void*);
    const auto real = reinterpret_cast<StartFn>(dlsym(RTLD_NEXT, "__libc_start_main"));
    realMain = main;
    return real(&timedMain, argc, argv, init, fini, rtldFini, stackEnd);
}
