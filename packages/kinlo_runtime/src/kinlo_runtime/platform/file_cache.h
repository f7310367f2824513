#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "kinlo_runtime/task.h"

namespace kinlo {

// A complete local copy of a URL held by the file cache.
struct CachedFile {
    std::string url;
    std::string path;
    bool operator==(const CachedFile&) const = default;
};

// A fetch that stored nothing: the download failed, was cut short or had no end to tell it whole,
// or the cache cannot store files (for good, or only now: its index is busy or unreadable).
class FileCacheError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Files downloaded by URL and kept on disk with an expiry. Both tasks complete on the UI thread.
class FileCache {
public:
    virtual ~FileCache() = default;
    // The complete local copy of `url`, or none (also while the index cannot be read); never
    // downloads. A failing index never fails a lookup: the caller plays from the network.
    virtual Task<std::optional<CachedFile>> lookup(std::string url) = 0;
    // Downloads `url` into the cache unless a copy is held and yields the copy. Concurrent fetches
    // of one URL share one download. Fails with FileCacheError when nothing was stored.
    virtual Task<CachedFile> fetch(std::string url) = 0;
};

// Starts a fetch that nobody waits for; a failure is dropped (the next lookup finds no file).
inline void startFetch(FileCache& cache, std::string url) {
    startDetached(cache.fetch(std::move(url)), [](const Outcome<CachedFile>&) {});
}

}  // namespace kinlo
