#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kinlo_runtime/platform/file_cache.h"

class QNetworkAccessManager;

namespace kinlo {

class CacheIndex;

struct QtFileCacheOptions {
    std::chrono::seconds maxAge = std::chrono::hours(24 * 30);
    // Seconds since the epoch; the expiry must hold across runs, so wall-clock time.
    std::function<std::int64_t()> now;
};

// The media cache on disk, on the UI thread. Each URL's copy is a file named by the SHA-256 of the
// URL in the folder's "kinlo_media" subfolder; an SQLite index records when it was stored and its
// size. A download streams into a ".part" file that is renamed into place only when the response
// was 200 and exactly of its announced Content-Length. An index that cannot be opened or read is
// rebuilt empty; a folder that cannot be written leaves the cache without copies (lookups find
// nothing, fetches fail) so callers play from the network.
class QtFileCache final : public FileCache {
public:
    using Options = QtFileCacheOptions;

    explicit QtFileCache(const QString& folder, Options options = {});
    ~QtFileCache() override;
    QtFileCache(const QtFileCache&) = delete;
    QtFileCache& operator=(const QtFileCache&) = delete;

    Task<std::optional<CachedFile>> lookup(std::string url) override;
    Task<CachedFile> fetch(std::string url) override;

    // The copy of `url` now, without a task (the image provider asks from the UI thread).
    std::optional<CachedFile> lookupNow(const std::string& url);
    // Starts (or joins) the download of `url`; `done` gets the copy or the failure.
    void fetchWith(const std::string& url, std::function<void(std::optional<CachedFile>, std::string error)> done);

    // Whether copies can be stored: the folder is writable and the index open.
    bool storing() const;
    const QString& folder() const { return _folder; }
    // Downloads begun since the cache was made (shared fetches count once).
    std::uint64_t downloadsStarted() const { return _downloadsStarted; }

    static QString fileNameFor(const std::string& url);
    // The platform's cache folder for the module.
    static QString defaultFolder();

private:
    struct Download;
    using Done = std::function<void(std::optional<CachedFile>, std::string)>;

    void openIndex(bool discard);
    void rebuildIndex();
    void sweep();
    void startDownload(const std::string& url);
    void receive(Download& download);
    void finish(const std::string& url);
    void failAll(const std::string& reason);
    std::int64_t now() const;

    QString _folder;
    Options _options;
    bool _writable = false;
    bool _closing = false;
    std::unique_ptr<CacheIndex> _index;
    std::unique_ptr<QNetworkAccessManager> _network;
    std::map<std::string, std::unique_ptr<Download>> _downloads;
    std::uint64_t _downloadsStarted = 0;
};

}  // namespace kinlo
