/*
 * Makes a video controller for a URL, from the cached file if there is one and otherwise from the
 * network while a download is started. getControllerForVideo wraps prepare and turns its failures
 * into one exception type. The provider builds the service from the platform's cache and
 * controller factory and throws if either is null.
 */
#include "kinlo_components/common_widgets/cached_video_player/video_player_service.h"

#include <boost/url/parse.hpp>

#include "kinlo_components/services/platform_services.h"

namespace kinlo {

bool isPlayableNetworkUrl(const std::string& url) {
    const auto parsed = boost::urls::parse_absolute_uri(url);
    if (!parsed) return false;
    const auto scheme = parsed->scheme_id();
    return (scheme == boost::urls::scheme::http || scheme == boost::urls::scheme::https) && parsed->has_authority() &&
           !parsed->host().empty();
}

Task<std::shared_ptr<VideoController>> CachedVideoPlayerService::getControllerForVideo(std::string url) {
    try {
        Task<std::shared_ptr<VideoController>> prepared = prepare(std::move(url));
        co_return co_await std::move(prepared);
    } catch (...) {
    }
    // Reached only when prepare has thrown, since success returns inside the try; the original
    // error text is dropped.
    throw VideoLoadError();
}

Task<std::shared_ptr<VideoController>> CachedVideoPlayerService::prepare(std::string url) {
    Task<std::optional<CachedFile>> lookup = _cache.lookup(url);
    const std::optional<CachedFile> found = co_await std::move(lookup);
    std::shared_ptr<VideoController> controller;
    if (found) {
        controller = _controllers.create({VideoSource::Kind::file, found->path}, _options);
    } else {
        // Checked only on a miss, so a cached file plays whatever its URL looks like. It comes
        // before startFetch, so a refused URL is not downloaded either.
        if (!isPlayableNetworkUrl(url)) throw VideoError("not a network URL: " + url);
        startFetch(_cache, url);
        controller = _controllers.create({VideoSource::Kind::network, url}, _options);
    }
    if (!controller) throw VideoError("no controller for " + url);
    co_return controller;
}

const Provider<std::shared_ptr<VideoPlayerService>> videoPlayerRepositoryProvider(
    "videoPlayerRepositoryProvider", Lifetime::keepAlive, [](const Ref& ref) -> std::shared_ptr<VideoPlayerService> {
        const PlatformServices services = ref.read(platformServicesProvider);
        if (services.fileCache == nullptr || services.videoControllers == nullptr) {
            throw StateError("videoPlayerRepositoryProvider needs the platform's file cache and video player");
        }
        return std::make_shared<CachedVideoPlayerService>(*services.fileCache, *services.videoControllers);
    });

}  // namespace kinlo
