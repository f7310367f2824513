#pragma once

#include <QGuiApplication>

#include "event_loop.h"

namespace kinlo {

// The player needs a GUI application (its sink may use the window system's renderer); make it
// before the event loop helpers of event_loop.h first run.
inline QGuiApplication& guiApplication() {
    static int argc = 1;
    static char name[] = "kinlo_video_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

}  // namespace kinlo
