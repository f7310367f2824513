#include "kinlo_qt/qt_video_surface.h"

namespace kinlo {

QtVideoDisplay::~QtVideoDisplay() { detach(); }

void QtVideoDisplay::setSink(QVideoSink* sink) {
    detach();
    _surface = sink != nullptr ? std::make_unique<QtVideoSurface>(sink) : nullptr;
    attach();
}

void QtVideoDisplay::show(const std::shared_ptr<VideoController>& controller) {
    detach();
    _controller = controller;
    attach();
}

void QtVideoDisplay::attach() {
    if (const auto controller = _controller.lock(); controller && _surface) controller->attachSurface(*_surface);
}

void QtVideoDisplay::detach() {
    if (const auto controller = _controller.lock(); controller && _surface) controller->detachSurface(*_surface);
}

}  // namespace kinlo
