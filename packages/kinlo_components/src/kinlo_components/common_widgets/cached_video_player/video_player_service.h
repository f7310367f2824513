#pragma once

#include <memory>
#include <string>

#include "kinlo_runtime/platform/file_cache.h"
#include "kinlo_runtime/platform/video_controller.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// Thrown for every failure while preparing a controller.
class VideoLoadError : public std::runtime_error {
public:
    VideoLoadError() : std::runtime_error("Failed to load video") {}
};

class VideoPlayerService {
public:
    virtual ~VideoPlayerService() = default;
    // A controller, not yet initialised, on the cached copy of `url` or else on the network URL.
    virtual Task<std::shared_ptr<VideoController>> getControllerForVideo(std::string url) = 0;
};

// Plays the cached copy when there is one; otherwise plays from the network while the copy downloads.
class CachedVideoPlayerService final : public VideoPlayerService {
public:
    CachedVideoPlayerService(FileCache& cache, VideoControllerFactory& controllers)
        : _cache(cache), _controllers(controllers) {}

    Task<std::shared_ptr<VideoController>> getControllerForVideo(std::string url) override;

    const VideoPlayerOptions& options() const { return _options; }

private:
    Task<std::shared_ptr<VideoController>> prepare(std::string url);

    FileCache& _cache;
    VideoControllerFactory& _controllers;
    const VideoPlayerOptions _options{.mixWithOthers = true, .allowBackgroundPlayback = false};
};

// Whether `url` is an absolute http(s) URL a network controller can open.
bool isPlayableNetworkUrl(const std::string& url);

extern const Provider<std::shared_ptr<VideoPlayerService>> videoPlayerRepositoryProvider;

}  // namespace kinlo
