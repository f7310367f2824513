#include "kinlo_qt/qt_file_cache.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QRandomGenerator>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace kinlo {

namespace {

const char* const kIndexName = "index.sqlite";
const char* const kIndexFiles[] = {"", "-journal", "-wal", "-shm"};
const char* const kSubfolder = "kinlo_media";
const int kStallTimeoutMs = 30'000;
// Another process's write holds the index a few milliseconds; a longer hold fails the call only.
const int kBusyTimeoutMs = 500;
// A copy stored by a clock slightly ahead is still fresh.
const std::int64_t kClockSkewSeconds = 60;

// A copy: a hash and an optional short extension.
const QRegularExpression& copyFileName() {
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}(\\.[a-z0-9]{1,5})?$"));
    return pattern;
}

// A download's part: the copy's name, the download's own token and ".part" (older parts have no token).
const QRegularExpression& partFileName() {
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}(\\.[a-z0-9]{1,5})?(\\.[0-9a-f]{16})?\\.part$"));
    return pattern;
}

bool isIndexFile(const QString& name) { return name.startsWith(QLatin1String(kIndexName)); }

// The caches of this process, for its players to find a download; on the UI thread.
std::vector<QtFileCache*>& liveCaches() {
    static std::vector<QtFileCache*> caches;
    return caches;
}

// Whether `path` still names the file open as `fd` (nobody removed or replaced it).
bool names(const QString& path, int fd) {
    struct stat byPath {};
    struct stat byFd {};
    return ::stat(QFile::encodeName(path).constData(), &byPath) == 0 && ::fstat(fd, &byFd) == 0 &&
           byPath.st_dev == byFd.st_dev && byPath.st_ino == byFd.st_ino;
}

// Removes the file `fd` has open from `path`, unless `path` now names another file.
void unlinkIfStill(const QString& path, int fd) {
    if (names(path, fd)) ::unlink(QFile::encodeName(path).constData());
}

// Clears a directory (or a link to one) found where one of our files should be.
void clearDirectoryAt(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir()) return;
    if (info.isSymLink()) {
        QFile::remove(path);
    } else {
        QDir(path).removeRecursively();
    }
}

// Removes a file or directory of our own naming inside the folder.
void removeOwn(const QString& path) {
    clearDirectoryAt(path);
    QFile::remove(path);
}

}  // namespace

// A stored copy: its file's name in the folder, its size, when it was stored or last found
// current, the origin's validators for it, and the SHA-256 of its bytes (empty in a row written
// before checksums were kept).
struct CacheIndexRow {
    std::string file;
    std::int64_t size = 0;
    std::int64_t storedAt = 0;
    std::string etag;
    std::string lastModified;
    std::string checksum;
};

namespace {

// SHA-256 in hexadecimal, fed as the bytes come.
class Checksum {
public:
    Checksum() : _context(EVP_MD_CTX_new()) {
        if (_context != nullptr && EVP_DigestInit_ex(_context, EVP_sha256(), nullptr) != 1) {
            EVP_MD_CTX_free(_context);
            _context = nullptr;
        }
    }
    ~Checksum() { EVP_MD_CTX_free(_context); }
    Checksum(const Checksum&) = delete;
    Checksum& operator=(const Checksum&) = delete;

    void add(const char* bytes, std::size_t size) {
        if (_context != nullptr && EVP_DigestUpdate(_context, bytes, size) != 1) {
            EVP_MD_CTX_free(_context);
            _context = nullptr;
        }
    }
    // Empty when the digest could not be made.
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (_context == nullptr || EVP_DigestFinal_ex(_context, digest, &length) != 1) return {};
        return QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length)).toHex().toStdString();
    }

private:
    EVP_MD_CTX* _context;
};

// The checksum of the file at `path`, or empty when it cannot be read.
std::string checksumOfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    Checksum sum;
    std::vector<char> buffer(256 * 1024);
    while (true) {
        const qint64 got = file.read(buffer.data(), static_cast<qint64>(buffer.size()));
        if (got < 0) return {};
        if (got == 0) break;
        sum.add(buffer.data(), static_cast<std::size_t>(got));
    }
    return sum.hex();
}

}  // namespace

// The SQLite index: one row per stored copy. Every statement is prepared with bound values.
// Only a failure that says the file is not an index of ours marks it damaged, for the cache to
// rebuild; any other failure (busy, I/O) fails the one operation and leaves the file alone.
class CacheIndex {
public:
    using Row = CacheIndexRow;
    enum class Opened { ok, failed, damaged };
    enum class Read { found, absent, malformed, failed };

    ~CacheIndex() { close(); }

    Opened open(const QString& path) {
        close();
        _damaged = false;
        const QByteArray file = QFile::encodeName(path);
        const int rc = sqlite3_open_v2(file.constData(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            note(rc);
            close();
            return _damaged ? Opened::damaged : Opened::failed;
        }
        sqlite3_busy_timeout(_db, kBusyTimeoutMs);
        const bool ok = exec("CREATE TABLE IF NOT EXISTS entries ("
                             "url TEXT PRIMARY KEY NOT NULL, file TEXT NOT NULL, "
                             "size INTEGER NOT NULL, stored_at INTEGER NOT NULL, "
                             "etag TEXT, last_modified TEXT, checksum TEXT)") &&
                        hasOurColumns() && addLaterColumns() && quickCheck();
        if (ok) return Opened::ok;
        close();
        return _damaged ? Opened::damaged : Opened::failed;
    }

    bool isOpen() const { return _db != nullptr; }

    // The index's write lock, across processes: copies are moved into place and removed only under it.
    bool begin() { return exec("BEGIN IMMEDIATE"); }
    bool commit() {
        if (exec("COMMIT")) return true;
        rollback();
        return false;
    }
    void rollback() {
        if (_db != nullptr && sqlite3_get_autocommit(_db) == 0) exec("ROLLBACK");
    }
    bool damaged() const { return _damaged; }

    void close() {
        if (_db != nullptr) sqlite3_close_v2(_db);
        _db = nullptr;
    }

    Read find(const std::string& url, Row& row) {
        Statement s(*this, "SELECT file, size, stored_at, etag, last_modified, checksum FROM entries WHERE url = ?1");
        if (!s.ok() || !s.bind(1, url)) return Read::failed;
        const int rc = s.step();
        if (rc == SQLITE_DONE) return Read::absent;
        if (rc != SQLITE_ROW) return Read::failed;
        // A tampered row may hold NULLs where we wrote values.
        for (int column = 0; column < 3; ++column) {
            if (sqlite3_column_type(s.get(), column) == SQLITE_NULL) return Read::malformed;
        }
        row.file = s.text(0);
        row.size = sqlite3_column_int64(s.get(), 1);
        row.storedAt = sqlite3_column_int64(s.get(), 2);
        row.etag = s.text(3);
        row.lastModified = s.text(4);
        row.checksum = s.text(5);
        return Read::found;
    }

    bool put(const std::string& url, const Row& row) {
        Statement s(*this,
                    "INSERT OR REPLACE INTO entries (url, file, size, stored_at, etag, last_modified, checksum) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        return s.ok() && s.bind(1, url) && s.bind(2, row.file) && s.bind(3, row.size) && s.bind(4, row.storedAt) &&
               s.bind(5, row.etag) && s.bind(6, row.lastModified) && s.bind(7, row.checksum) && s.step() == SQLITE_DONE;
    }

    // The origin said the copy with `checksum` is current: its time and validators are renewed,
    // unless another fetch replaced the copy meanwhile.
    bool refresh(const std::string& url, const std::string& checksum, std::int64_t storedAt, const std::string& etag,
                 const std::string& lastModified) {
        Statement s(*this,
                    "UPDATE entries SET stored_at = ?1, etag = ?2, last_modified = ?3 WHERE url = ?4 AND checksum = ?5");
        return s.ok() && s.bind(1, storedAt) && s.bind(2, etag) && s.bind(3, lastModified) && s.bind(4, url) &&
               s.bind(5, checksum) && s.step() == SQLITE_DONE;
    }

    // A row from before checksums were kept gets the one its copy has when first opened.
    bool recordChecksum(const std::string& url, const std::string& checksum) {
        Statement s(*this, "UPDATE entries SET checksum = ?1 WHERE url = ?2 AND (checksum IS NULL OR checksum = '')");
        return s.ok() && s.bind(1, checksum) && s.bind(2, url) && s.step() == SQLITE_DONE;
    }

    bool remove(const std::string& url) {
        Statement s(*this, "DELETE FROM entries WHERE url = ?1");
        return s.ok() && s.bind(1, url) && s.step() == SQLITE_DONE;
    }

    std::optional<std::set<std::string>> files() {
        Statement s(*this, "SELECT file FROM entries WHERE file IS NOT NULL");
        if (!s.ok()) return std::nullopt;
        std::set<std::string> names;
        int rc = SQLITE_ROW;
        while ((rc = s.step()) == SQLITE_ROW) names.insert(s.text(0));
        if (rc != SQLITE_DONE) return std::nullopt;
        return names;
    }

    // Whether a row names `file`; none when the index cannot say.
    std::optional<bool> names(const std::string& file) {
        Statement s(*this, "SELECT 1 FROM entries WHERE file = ?1 LIMIT 1");
        if (!s.ok() || !s.bind(1, file)) return std::nullopt;
        const int rc = s.step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return std::nullopt;
        return rc == SQLITE_ROW;
    }

private:
    class Statement {
    public:
        Statement(CacheIndex& index, const char* sql) : _index(index) {
            if (index._db == nullptr) return;
            const int rc = sqlite3_prepare_v2(index._db, sql, -1, &_stmt, nullptr);
            // Our statements fail to compile only against a schema that is not ours.
            if ((rc & 0xff) == SQLITE_ERROR) index._damaged = true;
            index.note(rc);
        }
        ~Statement() { sqlite3_finalize(_stmt); }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        bool ok() const { return _stmt != nullptr; }
        sqlite3_stmt* get() const { return _stmt; }
        bool bind(int i, const std::string& text) {
            return sqlite3_bind_text(_stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        }
        bool bind(int i, std::int64_t value) { return sqlite3_bind_int64(_stmt, i, value) == SQLITE_OK; }
        int step() {
            const int rc = sqlite3_step(_stmt);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) _index.note(rc);
            return rc;
        }
        std::string text(int column) const {
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, column));
            return value != nullptr ? std::string(value, static_cast<std::size_t>(sqlite3_column_bytes(_stmt, column)))
                                    : std::string();
        }

    private:
        CacheIndex& _index;
        sqlite3_stmt* _stmt = nullptr;
    };

    bool exec(const char* sql) {
        Statement s(*this, sql);
        if (!s.ok()) return false;
        int rc = SQLITE_ROW;
        while ((rc = s.step()) == SQLITE_ROW) {
        }
        return rc == SQLITE_DONE;
    }

    // The columns of the entries table, or none when they cannot be read.
    std::optional<std::set<std::string>> entryColumns() {
        Statement s(*this, "SELECT name FROM pragma_table_info('entries')");
        if (!s.ok()) return std::nullopt;
        std::set<std::string> columns;
        int rc = SQLITE_ROW;
        while ((rc = s.step()) == SQLITE_ROW) columns.insert(s.text(0));
        if (rc != SQLITE_DONE) return std::nullopt;
        return columns;
    }

    // A table of that name made by another program is not ours.
    bool hasOurColumns() {
        const std::optional<std::set<std::string>> columns = entryColumns();
        if (!columns) return false;
        for (const char* column : {"url", "file", "size", "stored_at"}) {
            if (columns->count(column) == 0) _damaged = true;
        }
        return !_damaged;
    }

    // An index made before validators and checksums were kept gets their columns, its rows kept.
    bool addLaterColumns() {
        const std::optional<std::set<std::string>> columns = entryColumns();
        if (!columns) return false;
        for (const char* column : {"etag", "last_modified", "checksum"}) {
            if (columns->count(column) > 0) continue;
            const std::string sql = std::string("ALTER TABLE entries ADD COLUMN ") + column + " TEXT";
            if (!exec(sql.c_str())) return false;
        }
        return true;
    }

    bool quickCheck() {
        Statement s(*this, "PRAGMA quick_check");
        if (!s.ok() || s.step() != SQLITE_ROW) return false;
        if (s.text(0) != "ok") _damaged = true;
        return !_damaged;
    }

    void note(int rc) {
        const int primary = rc & 0xff;
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT) _damaged = true;
    }

    sqlite3* _db = nullptr;
    bool _damaged = false;
};

struct QtFileCache::Download {
    std::string url;
    QString finalName;
    // Open and locked (flock) from creation until the copy is recorded or dropped: a sweep in any
    // process removes only parts and copies nobody holds locked.
    QFile part;
    QNetworkReply* reply = nullptr;
    // Made when a player first asks for this download.
    std::shared_ptr<StreamedDownload> stream;
    Checksum checksum;
    // Set for a revalidation: the checksum of the copy asked about, which plays meanwhile.
    std::optional<std::string> revalidating;
    qint64 written = 0;
    std::string failure;
    std::vector<Done> waiters;
};

QtFileCache::QtFileCache(const QString& folder, Options options)
    : _folder(QDir(folder).filePath(QLatin1String(kSubfolder))),
      _options(std::move(options)),
      _index(std::make_unique<CacheIndex>()),
      _network(std::make_unique<QNetworkAccessManager>()) {
    _network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    _writable = QDir().mkpath(_folder);
    openIndex();
    liveCaches().push_back(this);
}

QtFileCache::~QtFileCache() {
    std::erase(liveCaches(), this);
    _closing = true;
    failAll("the file cache closed");
}

std::optional<PlayableSource> QtFileCache::playableFor(const std::string& url) {
    for (QtFileCache* cache : liveCaches()) {
        if (!cache->_options.servesPlayers || cache->_closing) continue;
        if (auto playable = cache->playableHere(url)) return playable;
    }
    return std::nullopt;
}

std::optional<PlayableSource> QtFileCache::playableHere(const std::string& url) {
    // A revalidation runs while its copy plays: the copy is what players read then.
    if (const auto running = _downloads.find(url); running != _downloads.end() && !running->second->revalidating) {
        if (!_streams) _streams = std::make_unique<CacheStreamServer>();
        if (auto stream = streamOf(*running->second)) return _streams->publish(std::move(stream));
        return std::nullopt;
    }
    if (const std::optional<CachedFile> copy = lookupNow(url)) {
        return PlayableSource{QUrl::fromLocalFile(QString::fromStdString(copy->path)).toString(QUrl::FullyEncoded).toStdString(), nullptr};
    }
    return std::nullopt;
}

qint64 QtFileCache::bytesStreamed() const { return _streams ? _streams->bytesServed() : 0; }

// A descriptor of its own on the part: it reads the copy once renamed, and what was written after
// a failure unlinked it.
std::shared_ptr<StreamedDownload> QtFileCache::streamOf(Download& d) {
    if (d.stream) return d.stream;
    auto stream = std::make_shared<StreamedDownload>();
    stream->origin = d.url;
    stream->fd = ::open(QFile::encodeName(d.part.fileName()).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat reading {};
    struct stat writing {};
    if (stream->fd < 0 || ::fstat(stream->fd, &reading) != 0 || ::fstat(d.part.handle(), &writing) != 0 ||
        reading.st_dev != writing.st_dev || reading.st_ino != writing.st_ino) {
        return nullptr;
    }
    stream->written = d.written;
    d.stream = stream;
    announce(d);
    return stream;
}

// The origin's answer tells the players whether the download is a body they can read as it comes.
void QtFileCache::announce(Download& d) {
    if (!d.stream || d.stream->phase != StreamedDownload::Phase::waiting) return;
    const QVariant status = d.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return;
    const QVariant length = d.reply->header(QNetworkRequest::ContentLengthHeader);
    const bool chunked = d.reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
    if (status.toInt() == 200 && length.isValid() && !chunked) {
        d.stream->phase = StreamedDownload::Phase::streaming;
        d.stream->size = length.toLongLong();
    } else {
        d.stream->phase = StreamedDownload::Phase::refused;
    }
    pumpStreams();
}

void QtFileCache::pumpStreams() {
    if (_streams) _streams->pump();
}

std::shared_ptr<QtFileCache> QtFileCache::shared(const QString& folder) {
    static std::mutex mutex;
    static std::map<QString, std::weak_ptr<QtFileCache>> caches;
    const QString media = QDir(folder).filePath(QLatin1String(kSubfolder));
    QDir().mkpath(media);
    QString key = QFileInfo(media).canonicalFilePath();
    if (key.isEmpty()) key = QDir::cleanPath(QFileInfo(media).absoluteFilePath());
    const std::lock_guard lock(mutex);
    std::erase_if(caches, [](const auto& entry) { return entry.second.expired(); });
    if (std::shared_ptr<QtFileCache> held = caches[key].lock()) return held;
    auto made = std::make_shared<QtFileCache>(folder);
    caches[key] = made;
    return made;
}

QString QtFileCache::defaultFolder() { return QStandardPaths::writableLocation(QStandardPaths::CacheLocation); }

QString QtFileCache::fileNameFor(const std::string& url) {
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(url), QCryptographicHash::Sha256).toHex();
    QString name = QString::fromLatin1(hash);
    // A short, plain extension helps the media engine guess the type; anything else is dropped.
    const QString suffix = QFileInfo(QUrl(QString::fromStdString(url)).path()).suffix().toLower();
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,5}$"));
    if (plain.match(suffix).hasMatch()) name += QLatin1Char('.') + suffix;
    return name;
}

bool QtFileCache::storing() const { return _writable && _index->isOpen(); }

std::int64_t QtFileCache::now() const {
    if (_options.now) return _options.now();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool QtFileCache::fresh(std::int64_t storedAt) const {
    std::int64_t age = 0;
    // A tampered time far from now is no time of ours.
    if (__builtin_sub_overflow(now(), storedAt, &age)) return false;
    return age >= -kClockSkewSeconds && age <= _options.maxAge.count();
}

QString QtFileCache::indexPath() const { return QDir(_folder).filePath(QLatin1String(kIndexName)); }

bool QtFileCache::openIndex() {
    const QString path = indexPath();
    for (const char* extra : kIndexFiles) clearDirectoryAt(path + QLatin1String(extra));
    switch (_index->open(path)) {
        case CacheIndex::Opened::ok:
            break;
        case CacheIndex::Opened::failed:
            // Busy past the timeout or an I/O error: the next call tries again.
            return false;
        case CacheIndex::Opened::damaged:
            discardIndex();
            if (_index->open(path) != CacheIndex::Opened::ok) return false;
            break;
    }
    struct stat opened {};
    _indexIdentity = ::stat(QFile::encodeName(path).constData(), &opened) == 0
                         ? std::optional(std::pair<std::uint64_t, std::uint64_t>(opened.st_dev, opened.st_ino))
                         : std::nullopt;
    sweep();
    return true;
}

bool QtFileCache::indexReady() {
    if (_index->isOpen() && !_index->damaged()) {
        // Another process that rebuilt the index replaced its file; this one must follow.
        struct stat now {};
        const bool same = ::stat(QFile::encodeName(indexPath()).constData(), &now) == 0 && _indexIdentity &&
                          _indexIdentity->first == now.st_dev && _indexIdentity->second == now.st_ino;
        if (same) return true;
    } else if (_index->isOpen()) {
        discardIndex();
    }
    return openIndex();
}

// Not an index of ours: start over empty, which also drops the copies it named.
void QtFileCache::discardIndex() {
    _index->close();
    for (const char* extra : kIndexFiles) QFile::remove(indexPath() + QLatin1String(extra));
}

// Removes what no index row names: parts of downloads that no process runs any more (a killed
// process) and copies whose row was lost. A file some download holds locked stays.
void QtFileCache::sweep() {
    if (!_writable) return;
    std::optional<std::set<std::string>> indexed;
    if (_index->isOpen()) indexed = _index->files();
    const QDir dir(_folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (isIndexFile(name)) continue;
        const bool partial = partFileName().match(name).hasMatch();
        if (!partial && !copyFileName().match(name).hasMatch()) continue;
        // When the index cannot be read, no copy is judged.
        if (!partial && (!indexed || indexed->count(name.toStdString()) > 0)) continue;
        const QString path = dir.filePath(name);
        const QByteArray encoded = QFile::encodeName(path);
        const int fd = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            // A link under one of our names is not ours to follow.
            if (errno == ELOOP) QFile::remove(path);
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (partial) {
                unlinkIfStill(path, fd);
            } else if (_index->begin()) {
                // A download may have recorded its copy since the list was read; under the write
                // lock none moves one into place between this check and the removal.
                if (!_index->names(name.toStdString()).value_or(true)) unlinkIfStill(path, fd);
                _index->commit();
            }
        }
        ::close(fd);
    }
}

bool QtFileCache::servable(const std::string& url, const CacheIndex::Row& row) const {
    if (QString::fromStdString(row.file) != fileNameFor(url)) return false;
    const QFileInfo info(QDir(_folder).filePath(QString::fromStdString(row.file)));
    return fresh(row.storedAt) && info.isFile() && !info.isSymLink() && info.size() == row.size;
}

QtFileCache::Seen QtFileCache::look(const std::string& url) {
    if (!indexReady()) return {false, std::nullopt};
    CacheIndex::Row row;
    switch (_index->find(url, row)) {
        case CacheIndex::Read::found:
            if (servable(url, row) && intact(url, row)) {
                revalidateIfDue(url, row);
                return {true, CachedFile{url, QDir(_folder).filePath(QString::fromStdString(row.file)).toStdString()}};
            }
            break;
        case CacheIndex::Read::absent:
            return {true, std::nullopt};
        case CacheIndex::Read::malformed:
            break;
        case CacheIndex::Read::failed:
            if (!_index->damaged()) return {false, std::nullopt};
            // Rebuilt now; the next fetch can store.
            return {indexReady(), std::nullopt};
    }
    // Judged again under the write lock before anything goes: a fetch elsewhere may have just moved
    // a new copy into place and recorded it.
    if (_index->begin()) {
        switch (_index->find(url, row)) {
            case CacheIndex::Read::found:
                if (servable(url, row) && intact(url, row)) break;
                // A row naming any other file is not ours: it goes, and what it names is never touched.
                if (QString::fromStdString(row.file) == fileNameFor(url)) {
                    removeOwn(QDir(_folder).filePath(QString::fromStdString(row.file)));
                }
                _index->remove(url);
                break;
            case CacheIndex::Read::malformed:
                _index->remove(url);
                break;
            case CacheIndex::Read::absent:
            case CacheIndex::Read::failed:
                break;
        }
        _index->commit();
    }
    return {true, std::nullopt};
}

// A copy is read whole once per process, the first time it is served: one damaged in place (its
// size unchanged) is dropped, not served. A row written before checksums were kept takes its copy's.
bool QtFileCache::intact(const std::string& url, CacheIndex::Row& row) {
    if (!row.checksum.empty() && _verified.count(url) > 0 && _verified[url] == row.checksum) return true;
    const std::string sum = checksumOfFile(QDir(_folder).filePath(QString::fromStdString(row.file)));
    if (sum.empty()) return false;
    if (row.checksum.empty()) {
        if (_index->recordChecksum(url, sum)) row.checksum = sum;
    } else if (sum != row.checksum) {
        return false;
    }
    _verified[url] = sum;
    return true;
}

// A copy older than the revalidation age is asked for again with its validators, in the
// background: the copy is served meanwhile. Once per process per age, whatever the answer.
void QtFileCache::revalidateIfDue(const std::string& url, const CacheIndex::Row& row) {
    if (_closing || !_writable || (row.etag.empty() && row.lastModified.empty())) return;
    if (_downloads.count(url) > 0) return;
    std::int64_t age = 0;
    if (__builtin_sub_overflow(now(), row.storedAt, &age) || age < _options.revalidateAfter.count()) return;
    const auto tried = _revalidationTried.find(url);
    if (tried != _revalidationTried.end() && now() - tried->second < _options.revalidateAfter.count()) return;
    _revalidationTried[url] = now();
    std::string error;
    if (startDownload(url, error, &row) != nullptr) ++_revalidationsStarted;
}

std::optional<CachedFile> QtFileCache::lookupNow(const std::string& url) { return look(url).file; }

Task<std::optional<CachedFile>> QtFileCache::lookup(std::string url) { co_return lookupNow(url); }

Task<CachedFile> QtFileCache::fetch(std::string url) {
    // A named awaitable: GCC 12 destroys a lambda with non-trivial captures twice when it is a
    // temporary inside a co_await expression (https://gcc.gnu.org/bugzilla/show_bug.cgi?id=105406).
    Callback<CachedFile> stored([this, url](auto resolve, auto reject) {
        fetchWith(url, [resolve, reject](std::optional<CachedFile> file, std::string error) {
            if (file) {
                resolve(std::move(*file));
            } else {
                reject(std::make_exception_ptr(FileCacheError(error)));
            }
        });
    });
    co_return co_await stored;
}

bool QtFileCache::createPart(Download& d, std::string& error) {
    const QDir dir(_folder);
    for (int attempt = 0; attempt < 8; ++attempt) {
        // A name of this download alone: no other download, here or in another process, opens it.
        const QString token = QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        d.part.setFileName(dir.filePath(d.finalName + QLatin1Char('.') + token + QLatin1String(".part")));
        if (!d.part.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(d.part.fileName())) continue;
            error = "cannot write to the cache folder: " + d.part.errorString().toStdString();
            return false;
        }
        // A sweep that took the new file before this lock removes it: start over under another name.
        if (::flock(d.part.handle(), LOCK_EX | LOCK_NB) == 0 && names(d.part.fileName(), d.part.handle())) return true;
        d.part.close();
    }
    error = "cannot create a file in the cache folder";
    return false;
}

void QtFileCache::fetchWith(const std::string& url, Done done) {
    if (_closing) return done(std::nullopt, "the file cache closed");
    const Seen seen = look(url);
    if (seen.file) return done(seen.file, {});
    if (auto running = _downloads.find(url); running != _downloads.end()) {
        running->second->waiters.push_back(std::move(done));
        return;
    }
    if (!_writable) return done(std::nullopt, "the cache folder " + _folder.toStdString() + " cannot store files");
    if (!seen.indexReadable) return done(std::nullopt, "the cache index in " + _folder.toStdString() + " cannot be read now");
    std::string error;
    Download* d = startDownload(url, error);
    if (d == nullptr) return done(std::nullopt, error);
    d->waiters.push_back(std::move(done));
    ++_downloadsStarted;
}

QtFileCache::Download* QtFileCache::startDownload(const std::string& url, std::string& error, const CacheIndexRow* current) {
    const QUrl target(QString::fromStdString(url), QUrl::StrictMode);
    if (!target.isValid() || (target.scheme() != "http" && target.scheme() != "https") || target.host().isEmpty()) {
        error = "not an http(s) URL: " + url;
        return nullptr;
    }
    auto download = std::make_unique<Download>();
    download->url = url;
    download->finalName = fileNameFor(url);
    if (!createPart(*download, error)) return nullptr;
    Download& d = *download;
    _downloads.emplace(url, std::move(download));

    QNetworkRequest request(target);
    // The announced length is checked against the bytes stored: no transfer compression.
    request.setRawHeader("Accept-Encoding", "identity");
    // A server that stops sending fails the download instead of holding the URL forever.
    request.setTransferTimeout(kStallTimeoutMs);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (current != nullptr) {
        d.revalidating = current->checksum;
        if (!current->etag.empty()) request.setRawHeader("If-None-Match", QByteArray::fromStdString(current->etag));
        if (!current->lastModified.empty()) {
            request.setRawHeader("If-Modified-Since", QByteArray::fromStdString(current->lastModified));
        }
    }
    d.reply = _network->get(request);
    QObject::connect(d.reply, &QNetworkReply::metaDataChanged, d.reply, [this, &d] { announce(d); });
    QObject::connect(d.reply, &QNetworkReply::readyRead, d.reply, [this, &d] { receive(d); });
    QObject::connect(d.reply, &QNetworkReply::finished, d.reply, [this, url] { finish(url); });
    return &d;
}

// Streams what arrived to disk, so a large file never sits in memory.
void QtFileCache::receive(Download& d) {
    if (!d.failure.empty()) return;
    const QByteArray chunk = d.reply->readAll();
    if (chunk.isEmpty()) return;
    // Flushed at once: players read the part through a descriptor of their own.
    if (d.part.write(chunk) != chunk.size() || !d.part.flush()) {
        d.failure = "the cache folder is full or unwritable: " + d.part.errorString().toStdString();
        d.reply->abort();
        return;
    }
    d.written += chunk.size();
    d.checksum.add(chunk.constData(), static_cast<std::size_t>(chunk.size()));
    if (d.stream) {
        announce(d);
        d.stream->written = d.written;
        pumpStreams();
    }
}

void QtFileCache::finish(const std::string& url) {
    auto found = _downloads.find(url);
    if (found == _downloads.end()) return;
    std::unique_ptr<Download> d = std::move(found->second);
    _downloads.erase(found);
    receive(*d);
    d->reply->deleteLater();

    const int status = d->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant announced = d->reply->header(QNetworkRequest::ContentLengthHeader);
    // Qt 6.4 may finish a chunked body cut before its final chunk without an error (the connection
    // closed mid-body with nothing left to read), so only an announced length tells a whole body.
    const bool chunked = d->reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
    if (d->revalidating && status == 304 && d->failure.empty()) return refreshed(*d);
    std::string failure = d->failure;
    if (failure.empty() && d->reply->error() != QNetworkReply::NoError) failure = d->reply->errorString().toStdString();
    if (failure.empty() && status != 200) failure = "status " + std::to_string(status);
    // The server's answer other than the file: asking again in the same view gets the same.
    if (d->revalidating) {
        // The copy asked about stays whatever the answer: it is no refusal of a fetch.
    } else if (status != 0 && status != 200) {
        if (_refusals.size() >= kRefusalsKept) _refusals.clear();
        _refusals[url] = status;
    } else {
        _refusals.erase(url);
    }
    if (failure.empty() && (!announced.isValid() || chunked)) {
        failure = "the response announced no length: its end cannot be told from a cut";
    }
    if (failure.empty() && announced.toLongLong() != d->written) {
        failure = "received " + std::to_string(d->written) + " of " + std::to_string(announced.toLongLong()) + " bytes";
    }
    if (failure.empty() && !d->part.flush()) failure = "cannot write the copy";
    // On disk before it is named and indexed: after a power loss a copy is whole or absent.
    if (failure.empty() && ::fsync(d->part.handle()) != 0) failure = "cannot write the copy: " + std::string(std::strerror(errno));
    // Only the part this download created and still holds is moved.
    if (failure.empty() && !names(d->part.fileName(), d->part.handle())) failure = "the copy was removed while it was written";

    std::optional<CachedFile> stored;
    bool renamed = false;
    std::string checksum;
    const QString finalPath = QDir(_folder).filePath(d->finalName);
    // The copy replaces another only under the index's write lock, held until its row is in: a
    // lookup or sweep elsewhere never sees the new file with the old row, and a failure to record
    // leaves what another fetch stored in place. A damaged index is rebuilt and tried once more;
    // still locked, the copy survives the rebuild's sweep.
    for (int attempt = 0; attempt < 2 && failure.empty() && !stored; ++attempt) {
        if (!indexReady() || !_index->begin()) {
            if (!_index->damaged()) failure = "cannot record the copy in the index";
            continue;
        }
        if (!renamed) {
            clearDirectoryAt(finalPath);
            // rename(2) replaces atomically: a reader sees the old copy or the whole new one.
            renamed = std::rename(QFile::encodeName(d->part.fileName()).constData(), QFile::encodeName(finalPath).constData()) == 0;
            if (!renamed) {
                failure = "cannot move the copy into place: " + std::string(std::strerror(errno));
                _index->rollback();
                continue;
            }
        }
        if (checksum.empty()) checksum = d->checksum.hex();
        const CacheIndex::Row row{d->finalName.toStdString(), d->written, now(), d->reply->rawHeader("ETag").toStdString(),
                                  d->reply->rawHeader("Last-Modified").toStdString(), checksum};
        if (_index->put(url, row) && _index->commit()) {
            stored = CachedFile{url, finalPath.toStdString()};
            _verified[url] = checksum;
        } else {
            _index->rollback();
            // The whole copy stays: the row it replaced may name it, and with none a sweep takes it.
            if (!_index->damaged()) failure = "cannot record the copy in the index";
        }
    }
    if (!stored && failure.empty()) failure = "cannot record the copy in the index";
    if (!renamed) unlinkIfStill(d->part.fileName(), d->part.handle());
    d->part.close();
    if (d->stream) {
        announce(*d);
        // Whole bytes the index could not record are still whole for the players reading them.
        const bool whole = d->reply->error() == QNetworkReply::NoError &&
                           d->stream->phase == StreamedDownload::Phase::streaming && d->written == d->stream->size;
        if (stored || whole) {
            d->stream->phase = StreamedDownload::Phase::complete;
        } else if (d->stream->phase != StreamedDownload::Phase::refused) {
            d->stream->phase = StreamedDownload::Phase::failed;
        }
        pumpStreams();
    }
    for (Done& done : d->waiters) done(stored, failure);
}

// The origin found the copy current: its row's time is renewed, with any validators sent again.
void QtFileCache::refreshed(Download& d) {
    unlinkIfStill(d.part.fileName(), d.part.handle());
    d.part.close();
    if (indexReady() && _index->begin()) {
        CacheIndex::Row row;
        if (_index->find(d.url, row) == CacheIndex::Read::found && row.checksum == *d.revalidating) {
            const QByteArray etag = d.reply->rawHeader("ETag");
            const QByteArray lastModified = d.reply->rawHeader("Last-Modified");
            _index->refresh(d.url, row.checksum, now(), etag.isEmpty() ? row.etag : etag.toStdString(),
                            lastModified.isEmpty() ? row.lastModified : lastModified.toStdString());
        }
        _index->commit();
    }
    if (d.waiters.empty()) return;
    const Seen seen = look(d.url);
    for (Done& done : d.waiters) done(seen.file, seen.file ? std::string() : "the copy went while it was revalidated");
}

std::optional<int> QtFileCache::refusedWith(const std::string& url) const {
    const auto found = _refusals.find(url);
    if (found == _refusals.end()) return std::nullopt;
    return found->second;
}

void QtFileCache::failAll(const std::string& reason) {
    auto downloads = std::exchange(_downloads, {});
    for (auto& [url, d] : downloads) {
        QObject::disconnect(d->reply, nullptr, nullptr, nullptr);
        d->reply->abort();
        d->reply->deleteLater();
        unlinkIfStill(d->part.fileName(), d->part.handle());
        d->part.close();
        if (d->stream) d->stream->phase = StreamedDownload::Phase::failed;
    }
    pumpStreams();
    for (auto& [url, d] : downloads) {
        for (Done& done : d->waiters) done(std::nullopt, reason);
    }
}

}  // namespace kinlo
