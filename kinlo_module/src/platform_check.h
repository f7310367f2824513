#pragma once

#include <memory>

namespace kinlo {

// What QGuiApplication would need to start here, checked before one is made: Qt ends the process
// when no platform plugin it tries can be created. Mirrors Qt's choice of plugins (QT_QPA_PLATFORM,
// else wayland for a Wayland session, then xcb) and, for xcb and wayland, reaches the display.
class PlatformCheck {
public:
    PlatformCheck();
    ~PlatformCheck();
    PlatformCheck(const PlatformCheck&) = delete;
    PlatformCheck& operator=(const PlatformCheck&) = delete;

    // Whether one of the plugins Qt would try can start. Logs why not.
    bool usable() const { return _usable; }

private:
    struct Display;
    bool _usable = false;
    // The X connection of the check, held until the application has its own: Xvfb resets when its
    // last client leaves and refuses connections meanwhile.
    std::unique_ptr<Display> _display;
};

}  // namespace kinlo
