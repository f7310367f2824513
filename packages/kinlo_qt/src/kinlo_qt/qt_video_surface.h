#pragma once

#include <QPointer>
#include <QVideoSink>
#include <memory>

#include "kinlo_runtime/platform/video_controller.h"

namespace kinlo {

// A view's QVideoSink as a surface QtVideoController draws on. The sink goes with its VideoOutput;
// once it has gone the surface shows nothing.
class QtVideoSurface final : public VideoSurface {
public:
    explicit QtVideoSurface(QVideoSink* sink) : _sink(sink) {}
    QVideoSink* sink() const { return _sink; }

private:
    QPointer<QVideoSink> _sink;
};

// A view model's part of its VideoOutput: the view's sink and the controller it shows, each set in
// either order and replaceable. While both are set the sink gets the controller's pictures; a
// sink or controller replaced, or the display destroyed, gets no more.
class QtVideoDisplay {
public:
    QtVideoDisplay() = default;
    ~QtVideoDisplay();
    QtVideoDisplay(const QtVideoDisplay&) = delete;
    QtVideoDisplay& operator=(const QtVideoDisplay&) = delete;

    QVideoSink* sink() const { return _surface ? _surface->sink() : nullptr; }
    void setSink(QVideoSink* sink);
    // Null shows nothing. The display keeps no controller alive.
    void show(const std::shared_ptr<VideoController>& controller);

private:
    void attach();
    void detach();

    std::unique_ptr<QtVideoSurface> _surface;
    std::weak_ptr<VideoController> _controller;
};

}  // namespace kinlo
