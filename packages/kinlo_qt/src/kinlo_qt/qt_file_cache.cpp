#include "kinlo_qt/qt_file_cache.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

namespace kinlo {

namespace {

const char* const kIndexName = "index.sqlite";
const char* const kSubfolder = "kinlo_media";
const int kStallTimeoutMs = 30'000;

// Only files of this shape are ours to delete: a hash, an optional short extension, maybe ".part".
const QRegularExpression& ownFileName() {
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}(\\.[a-z0-9]{1,5})?(\\.part)?$"));
    return pattern;
}

bool isIndexFile(const QString& name) { return name.startsWith(QLatin1String(kIndexName)); }

}  // namespace

// The SQLite index: one row per stored copy. Every statement is prepared with bound values.
// A failure that says the file is damaged marks the index broken so the cache rebuilds it.
class CacheIndex {
public:
    struct Row {
        std::string file;
        std::int64_t size = 0;
        std::int64_t storedAt = 0;
    };

    ~CacheIndex() { close(); }

    bool open(const QString& path) {
        close();
        _broken = false;
        const QByteArray file = QFile::encodeName(path);
        if (sqlite3_open_v2(file.constData(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            close();
            return false;
        }
        sqlite3_busy_timeout(_db, 200);
        const bool ok = exec("CREATE TABLE IF NOT EXISTS entries ("
                             "url TEXT PRIMARY KEY NOT NULL, file TEXT NOT NULL, "
                             "size INTEGER NOT NULL, stored_at INTEGER NOT NULL)") &&
                        quickCheck();
        if (!ok) close();
        return ok;
    }

    bool isOpen() const { return _db != nullptr; }
    bool broken() const { return _broken; }

    void close() {
        if (_db != nullptr) sqlite3_close_v2(_db);
        _db = nullptr;
    }

    std::optional<Row> find(const std::string& url) {
        Statement s(*this, "SELECT file, size, stored_at FROM entries WHERE url = ?1");
        if (!s.ok() || !s.bind(1, url)) return std::nullopt;
        if (s.step() != SQLITE_ROW) return std::nullopt;
        Row row;
        row.file = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
        row.size = sqlite3_column_int64(s.get(), 1);
        row.storedAt = sqlite3_column_int64(s.get(), 2);
        return row;
    }

    bool put(const std::string& url, const Row& row) {
        Statement s(*this, "INSERT OR REPLACE INTO entries (url, file, size, stored_at) VALUES (?1, ?2, ?3, ?4)");
        return s.ok() && s.bind(1, url) && s.bind(2, row.file) && s.bind(3, row.size) && s.bind(4, row.storedAt) &&
               s.step() == SQLITE_DONE;
    }

    bool remove(const std::string& url) {
        Statement s(*this, "DELETE FROM entries WHERE url = ?1");
        return s.ok() && s.bind(1, url) && s.step() == SQLITE_DONE;
    }

    std::optional<std::set<std::string>> files() {
        Statement s(*this, "SELECT file FROM entries");
        if (!s.ok()) return std::nullopt;
        std::set<std::string> names;
        int rc = SQLITE_ROW;
        while ((rc = s.step()) == SQLITE_ROW) names.insert(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
        if (rc != SQLITE_DONE) return std::nullopt;
        return names;
    }

private:
    class Statement {
    public:
        Statement(CacheIndex& index, const char* sql) : _index(index) {
            if (index._db == nullptr) return;
            index.note(sqlite3_prepare_v2(index._db, sql, -1, &_stmt, nullptr));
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

    bool quickCheck() {
        Statement s(*this, "PRAGMA quick_check");
        if (!s.ok() || s.step() != SQLITE_ROW) return false;
        const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
        return verdict != nullptr && std::string(verdict) == "ok";
    }

    void note(int rc) {
        const int primary = rc & 0xff;
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_IOERR ||
            primary == SQLITE_SCHEMA || primary == SQLITE_ERROR) {
            _broken = true;
        }
    }

    sqlite3* _db = nullptr;
    bool _broken = false;
};

struct QtFileCache::Download {
    std::string url;
    QString finalName;
    QFile part;
    QNetworkReply* reply = nullptr;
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
    openIndex(false);
}

QtFileCache::~QtFileCache() {
    _closing = true;
    failAll("the file cache closed");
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

void QtFileCache::openIndex(bool discard) {
    const QString path = QDir(_folder).filePath(QLatin1String(kIndexName));
    if (discard || !_index->open(path)) {
        // Unreadable or damaged: start over with an empty index, which also drops the copies it named.
        for (const char* extra : {"", "-journal", "-wal", "-shm"}) QFile::remove(path + QLatin1String(extra));
        _index->open(path);
    }
    sweep();
}

void QtFileCache::rebuildIndex() {
    _index->close();
    openIndex(true);
}

// Removes what no index row names: ".part" files of downloads that never finished (a killed
// process) and copies whose row was lost.
void QtFileCache::sweep() {
    if (!_writable) return;
    std::optional<std::set<std::string>> indexed;
    if (_index->isOpen()) indexed = _index->files();
    const QDir dir(_folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (isIndexFile(name) || !ownFileName().match(name).hasMatch()) continue;
        const bool partial = name.endsWith(QLatin1String(".part"));
        const bool named = indexed && indexed->count(name.toStdString()) > 0;
        if (partial || (indexed && !named) || !_index->isOpen()) QFile::remove(dir.filePath(name));
    }
}

std::optional<CachedFile> QtFileCache::lookupNow(const std::string& url) {
    if (!_index->isOpen()) return std::nullopt;
    const std::optional<CacheIndex::Row> row = _index->find(url);
    if (_index->broken()) {
        rebuildIndex();
        return std::nullopt;
    }
    if (!row) return std::nullopt;
    const QString path = QDir(_folder).filePath(QString::fromStdString(row->file));
    const QFileInfo info(path);
    const bool expired = now() - row->storedAt > _options.maxAge.count() || now() < row->storedAt - 60;
    if (expired || !info.isFile() || info.size() != row->size) {
        QFile::remove(path);
        _index->remove(url);
        return std::nullopt;
    }
    return CachedFile{url, path.toStdString()};
}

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

void QtFileCache::fetchWith(const std::string& url, Done done) {
    if (std::optional<CachedFile> held = lookupNow(url)) return done(std::move(held), {});
    if (auto running = _downloads.find(url); running != _downloads.end()) {
        running->second->waiters.push_back(std::move(done));
        return;
    }
    if (_closing) return done(std::nullopt, "the file cache closed");
    if (!storing()) return done(std::nullopt, "the cache folder " + _folder.toStdString() + " cannot store files");
    const QUrl target(QString::fromStdString(url), QUrl::StrictMode);
    if (!target.isValid() || (target.scheme() != "http" && target.scheme() != "https") || target.host().isEmpty()) {
        return done(std::nullopt, "not an http(s) URL: " + url);
    }
    auto download = std::make_unique<Download>();
    download->url = url;
    download->finalName = fileNameFor(url);
    download->part.setFileName(QDir(_folder).filePath(download->finalName + QLatin1String(".part")));
    if (!download->part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return done(std::nullopt, "cannot write to the cache folder: " + download->part.errorString().toStdString());
    }
    download->waiters.push_back(std::move(done));
    Download& d = *download;
    _downloads.emplace(url, std::move(download));
    ++_downloadsStarted;

    QNetworkRequest request(target);
    // The announced length is checked against the bytes stored: no transfer compression.
    request.setRawHeader("Accept-Encoding", "identity");
    // A server that stops sending fails the download instead of holding the URL forever.
    request.setTransferTimeout(kStallTimeoutMs);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    d.reply = _network->get(request);
    QObject::connect(d.reply, &QNetworkReply::readyRead, d.reply, [this, &d] { receive(d); });
    QObject::connect(d.reply, &QNetworkReply::finished, d.reply, [this, url] { finish(url); });
}

// Streams what arrived to disk, so a large file never sits in memory.
void QtFileCache::receive(Download& d) {
    if (!d.failure.empty()) return;
    const QByteArray chunk = d.reply->readAll();
    if (chunk.isEmpty()) return;
    if (d.part.write(chunk) != chunk.size()) {
        d.failure = "the cache folder is full or unwritable: " + d.part.errorString().toStdString();
        d.reply->abort();
        return;
    }
    d.written += chunk.size();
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
    std::string failure = d->failure;
    if (failure.empty() && d->reply->error() != QNetworkReply::NoError) failure = d->reply->errorString().toStdString();
    if (failure.empty() && status != 200) failure = "status " + std::to_string(status);
    if (failure.empty() && !announced.isValid()) failure = "the response announced no Content-Length";
    if (failure.empty() && announced.toLongLong() != d->written) {
        failure = "received " + std::to_string(d->written) + " of " + std::to_string(announced.toLongLong()) + " bytes";
    }
    // No fsync here: it would block the UI thread on a large file. A copy cut short by a power loss
    // has the wrong size, which lookups check.
    if (failure.empty() && !d->part.flush()) failure = "cannot write the copy";
    d->part.close();

    std::optional<CachedFile> stored;
    if (failure.empty()) {
        const QString finalPath = QDir(_folder).filePath(d->finalName);
        // rename(2) replaces atomically: a reader sees the old copy or the whole new one.
        if (std::rename(QFile::encodeName(d->part.fileName()).constData(), QFile::encodeName(finalPath).constData()) != 0) {
            failure = "cannot move the copy into place";
        } else if (!_index->put(url, {d->finalName.toStdString(), d->written, now()})) {
            QFile::remove(finalPath);
            failure = "cannot record the copy in the index";
            if (_index->broken()) rebuildIndex();
        } else {
            stored = CachedFile{url, finalPath.toStdString()};
        }
    }
    if (!stored) d->part.remove();
    for (Done& done : d->waiters) done(stored, failure);
}

void QtFileCache::failAll(const std::string& reason) {
    auto downloads = std::exchange(_downloads, {});
    for (auto& [url, d] : downloads) {
        QObject::disconnect(d->reply, nullptr, nullptr, nullptr);
        d->reply->abort();
        d->reply->deleteLater();
        d->part.close();
        d->part.remove();
    }
    for (auto& [url, d] : downloads) {
        for (Done& done : d->waiters) done(std::nullopt, reason);
    }
}

}  // namespace kinlo
