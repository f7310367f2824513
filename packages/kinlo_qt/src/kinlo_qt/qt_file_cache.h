#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "kinlo_qt/cache_stream_server.h"
#include "kinlo_runtime/platform/file_cache.h"

class QNetworkAccessManager;

namespace kinlo {

class CacheIndex;
struct CacheIndexRow;

struct QtFileCacheOptions {
    std::chrono::seconds maxAge = std::chrono::hours(24 * 30);
    // Seconds since the epoch; the expiry must hold across runs, so wall-clock time.
    std::function<std::int64_t()> now;
    // Whether the video players of this process read this cache's downloads and copies of a
    // network video, so that its bytes cross the network once. Off, they stream from the network
    // while the copy downloads. The stream's bytes pass the UI thread, so a first frame asked for
    // while the UI thread builds a page may come a few tens of milliseconds later.
    bool servesPlayers = true;
    // A copy older than this is revalidated with its ETag or Last-Modified, in the background.
    std::chrono::seconds revalidateAfter = std::chrono::hours(24);
};

// The media cache on disk, on the UI thread. Each URL's copy is a file named by the SHA-256 of the
// URL in the folder's "kinlo_media" subfolder; an SQLite index records when it was stored and its
// size. A download streams into a ".part" file of its own, locked while it is written, and renamed
// into place only when the response was 200 and whole: exactly its announced Content-Length. A body
// without one (chunked, or ended by the connection closing) is never stored: Qt 6.4 finishes a
// chunked reply cut before its final chunk as if it were whole when the connection closes with
// nothing left to read, so its end cannot be told from a cut.
// Several caches, in one process or several, may share a folder; a sweep removes only what no
// download holds. A copy is moved into place and recorded, or judged and removed, only under the
// index's write lock: a download that cannot record its copy leaves the one another fetch stored. An index that is not ours (foreign schema, failed integrity check) is rebuilt
// empty; a busy or failing index fails only the call (lookups find nothing, fetches fail) and is
// tried again on the next one. A row naming any file but the URL's own copy is dropped, and what it
// names is never touched. A folder that cannot be written leaves the cache without copies, so
// callers play from the network.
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

    // The HTTP status other than 200 the last download of `url` was answered with, if it was:
    // a refusal, which a second request would get too.
    std::optional<int> refusedWith(const std::string& url) const;
    // Whether copies can be stored: the folder is writable and the index open.
    bool storing() const;
    const QString& folder() const { return _folder; }
    // Downloads begun since the cache was made (shared fetches count once), revalidations apart.
    std::uint64_t downloadsStarted() const { return _downloadsStarted; }
    std::uint64_t revalidationsStarted() const { return _revalidationsStarted; }
    // Downloads and revalidations running now.
    std::size_t downloadsInFlight() const { return _downloads.size(); }
    // Expires when the cache goes: for users that may outlive it (an engine's image provider).
    std::weak_ptr<const void> lifetime() const { return _lifetime; }

    // What a player of this process opens for the network video `url`: the copy a cache of this
    // process holds, or a loopback stream of the download one runs, its bytes served as they arrive
    // (a cut download cuts the stream short). None when no cache has either: the player streams
    // from the network. On the UI thread.
    static std::optional<PlayableSource> playableFor(const std::string& url);
    // Bytes of downloads served to players so far (measurements and tests).
    qint64 bytesStreamed() const;

    // The one cache of `folder` in this process, made on first use and kept while someone holds it.
    static std::shared_ptr<QtFileCache> shared(const QString& folder);
    static QString fileNameFor(const std::string& url);
    // The platform's cache folder for the module.
    static QString defaultFolder();

private:
    struct Download;
    using Done = std::function<void(std::optional<CachedFile>, std::string)>;

    // A lookup's result, and whether the index could be read for it.
    struct Seen {
        bool indexReadable = false;
        std::optional<CachedFile> file;
    };

    Seen look(const std::string& url);
    bool servable(const std::string& url, const CacheIndexRow& row) const;
    bool intact(const std::string& url, CacheIndexRow& row);
    void revalidateIfDue(const std::string& url, const CacheIndexRow& row);
    Download* startDownload(const std::string& url, std::string& error, const CacheIndexRow* current = nullptr);
    void refreshed(Download& download);
    bool openIndex();
    bool indexReady();
    void discardIndex();
    QString indexPath() const;
    void sweep();
    bool createPart(Download& download, std::string& error);
    void receive(Download& download);
    void announce(Download& download);
    std::shared_ptr<StreamedDownload> streamOf(Download& download);
    std::optional<PlayableSource> playableHere(const std::string& url);
    void pumpStreams();
    void finish(const std::string& url);
    void failAll(const std::string& reason);
    std::int64_t now() const;
    bool fresh(std::int64_t storedAt) const;

    QString _folder;
    Options _options;
    bool _writable = false;
    bool _closing = false;
    std::unique_ptr<CacheIndex> _index;
    // Device and inode of the index file opened.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> _indexIdentity;
    std::unique_ptr<QNetworkAccessManager> _network;
    std::map<std::string, std::unique_ptr<Download>> _downloads;
    // Made when a player first reads a download.
    std::unique_ptr<CacheStreamServer> _streams;
    std::uint64_t _downloadsStarted = 0;
    std::uint64_t _revalidationsStarted = 0;
    // The checksum of each copy read whole in this process, by URL.
    std::map<std::string, std::string> _verified;
    // When this process last asked the origin about a URL's copy.
    std::map<std::string, std::int64_t> _revalidationTried;
    // Bounded: a view full of missing pictures does not grow it without end.
    static constexpr std::size_t kRefusalsKept = 256;
    std::map<std::string, int> _refusals;
    std::shared_ptr<const void> _lifetime = std::make_shared<const bool>(true);
};

}  // namespace kinlo
