/*
 * Looks a URL up in the file cache and, on a miss, starts its download without waiting for it; the
 * provider family offers this per URL on the platform's cache.
 */
#include "kinlo_components/common_widgets/cached_video_player/cached_file_provider.h"

#include "kinlo_components/services/platform_services.h"

namespace kinlo {

Task<std::optional<CachedFile>> cachedFile(FileCache& cache, std::string url) {
    Task<std::optional<CachedFile>> lookup = cache.lookup(url);
    std::optional<CachedFile> found = co_await std::move(lookup);
    // The URL is moved only now, after the lookup is done. The caller still gets no file this
    // time.
    if (!found) startFetch(cache, std::move(url));
    co_return found;
}

const FutureProviderFamily<std::optional<CachedFile>, std::string> cachedFileProvider(
    "cachedFileProvider", Lifetime::autoDispose, [](Ref ref, std::string url) -> Task<std::optional<CachedFile>> {
        FileCache* cache = ref.read(platformServicesProvider).fileCache;
        if (cache == nullptr) throw StateError("cachedFileProvider needs the platform's file cache");
        return cachedFile(*cache, std::move(url));
    });

}  // namespace kinlo
