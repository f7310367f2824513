#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "kinlo_runtime/task.h"

namespace kinlo {

struct VideoPlayerOptions {
    bool mixWithOthers = true;
    bool allowBackgroundPlayback = false;
    bool operator==(const VideoPlayerOptions&) const = default;
};

// What a controller plays: a network URL or a local file.
struct VideoSource {
    enum class Kind { network, file };
    Kind kind = Kind::network;
    std::string location;
    bool operator==(const VideoSource&) const = default;
};

// The media cannot be opened or decoded.
class VideoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct VideoControllerState {
    bool initialized = false;
    bool playing = false;
    bool looping = false;
    double volume = 1.0;
    // Width over height of the picture; 1 until the first frame is known.
    double aspectRatio = 1.0;
    std::chrono::milliseconds position{0};
    std::chrono::milliseconds duration{0};
    // Set when the media failed; the controller then stays uninitialised.
    std::string error;
    bool operator==(const VideoControllerState&) const = default;
};

// Where a view shows a controller's pictures. The core only hands it from a view to a controller:
// what it holds belongs to the platform whose views make it and whose controllers draw on it.
class VideoSurface {
public:
    virtual ~VideoSurface() = default;
};

// One video player. Every call and callback happens on the UI thread; after dispose() every call
// does nothing.
class VideoController {
public:
    using ListenerId = std::uint64_t;

    virtual ~VideoController() = default;
    // Opens the media and shows its first frame; fails with VideoError.
    virtual Task<void> initialize() = 0;
    virtual void setLooping(bool looping) = 0;
    virtual void setVolume(double volume) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seekTo(std::chrono::milliseconds position) = 0;
    virtual VideoControllerState state() const = 0;
    // `onChange` runs after every change of state() until removed or disposed.
    virtual ListenerId addListener(std::function<void()> onChange) = 0;
    virtual void removeListener(ListenerId id) = 0;
    // Shows the pictures on `surface`, the current one at once, until detached or disposed; a
    // surface attached twice shows them once, and one of another platform shows nothing. A surface
    // is detached before it is destroyed.
    virtual void attachSurface(VideoSurface& surface) = 0;
    virtual void detachSurface(VideoSurface& surface) = 0;
    virtual void dispose() = 0;
    virtual bool disposed() const = 0;
};

class VideoControllerFactory {
public:
    virtual ~VideoControllerFactory() = default;
    virtual std::shared_ptr<VideoController> create(VideoSource source, VideoPlayerOptions options) = 0;
};

}  // namespace kinlo
