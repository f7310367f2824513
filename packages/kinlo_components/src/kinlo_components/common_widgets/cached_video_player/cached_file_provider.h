#pragma once

#include <optional>
#include <string>

#include "kinlo_runtime/platform/file_cache.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// The cached copy of a URL, or none on a first visit; a miss starts the download that later
// lookups find.
Task<std::optional<CachedFile>> cachedFile(FileCache& cache, std::string url);

extern const FutureProviderFamily<std::optional<CachedFile>, std::string> cachedFileProvider;

}  // namespace kinlo
