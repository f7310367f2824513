#include "kinlo_components/common_widgets/cached_video_player/video_player_notifier.h"

#include "kinlo_components/common_widgets/cached_video_player/video_player_service.h"

namespace kinlo {

Task<std::shared_ptr<VideoController>> VideoPlayerNotifier::build(Ref ref) {
    const std::shared_ptr<VideoPlayerService> service = ref.read(videoPlayerRepositoryProvider);
    Task<std::shared_ptr<VideoController>> creating = service->getControllerForVideo(_url);
    std::shared_ptr<VideoController> controller = co_await std::move(creating);
    // The unit went away while the controller was being made: nobody else will dispose it.
    if (!ref.alive()) {
        controller->dispose();
        throw VideoError("the video unit was disposed while it loaded");
    }
    // Registered before initialising, so a unit dropped during initialisation still disposes it.
    ref.onDispose([controller] { controller->dispose(); });
    Task<void> initializing = controller->initialize();
    co_await std::move(initializing);
    controller->setLooping(true);
    controller->setVolume(0.0);
    controller->play();
    co_return controller;
}

const NotifierProviderFamily<VideoPlayerNotifier, std::string> videoPlayerNotifierProvider(
    "videoPlayerNotifierProvider", Lifetime::autoDispose,
    [](const std::string& url) { return std::make_unique<VideoPlayerNotifier>(url); });

}  // namespace kinlo
