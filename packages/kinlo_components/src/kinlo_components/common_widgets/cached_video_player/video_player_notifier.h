#pragma once

#include <memory>
#include <string>

#include "kinlo_runtime/platform/video_controller.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// The one muted, looping, playing controller of a URL, shared by every view of that URL and
// disposed with the unit.
class VideoPlayerNotifier final : public AsyncNotifier<std::shared_ptr<VideoController>> {
public:
    explicit VideoPlayerNotifier(std::string url) : _url(std::move(url)) {}
    Task<std::shared_ptr<VideoController>> build(Ref ref) override;

private:
    std::string _url;
};

extern const NotifierProviderFamily<VideoPlayerNotifier, std::string> videoPlayerNotifierProvider;

}  // namespace kinlo
