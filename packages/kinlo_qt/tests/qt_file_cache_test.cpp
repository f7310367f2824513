#include "media_server.h"
#include "raw_http_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>

#include "event_loop.h"
#include "kinlo_qt/qt_file_cache.h"

namespace kinlo {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void overwrite(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

// Seconds since the epoch now: what a child process's cache, which has no clock of ours, keeps.
std::int64_t wallClock() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

struct WithApplication {
    WithApplication() { testApplication(); }
};

class FileCacheTest : public ::testing::Test, private WithApplication {
protected:
    std::unique_ptr<QtFileCache> open(QtFileCache::Options options = {}) {
        if (!options.now) options.now = [this] { return clock; };
        return std::make_unique<QtFileCache>(root(), std::move(options));
    }
    // The host's cache folder, one below the temporary folder, so that "../../" from the media
    // folder still lands inside the temporary folder.
    QString root() const { return QDir(dir.path()).filePath("app"); }
    QString folder() const { return QDir(root()).filePath("kinlo_media"); }
    QString indexPath() const { return QDir(folder()).filePath("index.sqlite"); }

    // Fetches and waits; the copy or the failure text.
    static std::pair<std::optional<CachedFile>, std::string> fetch(QtFileCache& cache, const std::string& url) {
        std::optional<std::pair<std::optional<CachedFile>, std::string>> result;
        cache.fetchWith(url, [&](std::optional<CachedFile> file, std::string error) { result.emplace(file, error); });
        runEventLoopUntil([&] { return result.has_value(); });
        return *result;
    }

    // Starts a process that downloads `url` into this folder with its own cache.
    pid_t startChild(const std::string& url) {
        const std::string folder = root().toStdString();
        const pid_t child = fork();
        if (child == 0) {
            execl(KINLO_FILE_CACHE_CHILD, KINLO_FILE_CACHE_CHILD, folder.c_str(), url.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return child;
    }

    // No .part file and no copy of `url` is left behind.
    void expectNothingStoredFor(QtFileCache& cache, const std::string& url) {
        EXPECT_FALSE(cache.lookupNow(url).has_value());
        for (const QString& name : filesIn(folder())) {
            EXPECT_FALSE(name.endsWith(".part")) << name.toStdString();
            EXPECT_FALSE(name.startsWith(QtFileCache::fileNameFor(url))) << name.toStdString();
        }
    }

    std::int64_t clock = 1'700'000'000;
    MediaServer server;
    QTemporaryDir dir;
};

TEST_F(FileCacheTest, FirstLookupFindsNothingAndAFetchStoresTheCompleteFileForTheNext) {
    auto cache = open();
    const std::string url = server.url("/media/squat.mp4?size=300000");
    EXPECT_FALSE(awaitTask(cache->lookup(url)).has_value());
    EXPECT_EQ(server.requests("/media/squat.mp4"), 0) << "a lookup never downloads";

    const CachedFile stored = awaitTask(cache->fetch(url));
    EXPECT_EQ(stored.url, url);
    EXPECT_EQ(readFile(stored.path), mediaBytes("/media/squat.mp4", 300000));
    EXPECT_EQ(QFileInfo(QString::fromStdString(stored.path)).fileName(), QtFileCache::fileNameFor(url));
    EXPECT_TRUE(QtFileCache::fileNameFor(url).endsWith(".mp4"));

    const auto second = awaitTask(cache->lookup(url));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, stored);
    EXPECT_EQ(awaitTask(cache->fetch(url)), stored) << "a held copy is not downloaded again";
    EXPECT_EQ(server.requests("/media/squat.mp4"), 1);

    cache.reset();
    EXPECT_EQ(open()->lookupNow(url), stored) << "the index outlives the process";
}

TEST_F(FileCacheTest, ConcurrentFetchesOfOneUrlShareOneDownload) {
    auto cache = open();
    server.setChunkDelay(std::chrono::milliseconds(2));
    const std::string url = server.url("/media/lunge.mp4?size=200000");
    std::vector<std::optional<CachedFile>> results;
    for (int view = 0; view < 3; ++view) {
        cache->fetchWith(url, [&](std::optional<CachedFile> file, std::string) { results.push_back(file); });
    }
    EXPECT_FALSE(cache->lookupNow(url).has_value()) << "a download in progress is not a copy";
    runEventLoopUntil([&] { return results.size() == 3; });
    for (const auto& file : results) ASSERT_TRUE(file.has_value());
    EXPECT_EQ(server.requests("/media/lunge.mp4"), 1);
    EXPECT_EQ(cache->downloadsStarted(), 1u);
}

struct FailedDownloadCase {
    const char* name;
    std::string path;
};

void PrintTo(const FailedDownloadCase& c, std::ostream* os) { *os << c.name; }

class FailedDownloadTest : public FileCacheTest, public ::testing::WithParamInterface<FailedDownloadCase> {};

TEST_P(FailedDownloadTest, LeavesNothingCachedAndTheNextFetchDownloadsAgain) {
    auto cache = open();
    const std::string url = server.url(GetParam().path);
    const auto [file, error] = fetch(*cache, url);
    EXPECT_FALSE(file.has_value());
    EXPECT_FALSE(error.empty());
    expectNothingStoredFor(*cache, url);
    const std::string route = GetParam().path.substr(0, GetParam().path.find('?'));
    // Qt may send a request again by itself when a server closes the connection, so count what the
    // second fetch adds rather than a total.
    const int first = server.requests(route);
    EXPECT_GE(first, 1);
    fetch(*cache, url);
    EXPECT_GT(server.requests(route), first) << "a failure is not remembered";
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedDownloadTest,
                         ::testing::Values(FailedDownloadCase{"connectionCutMidway", "/cut/squat.mp4?size=400000"},
                                           FailedDownloadCase{"chunkedCutBeforeItsFinalChunk", "/chunkcut/squat.mp4?size=400000"},
                                           // Nothing tells a cut from the end of such a body: under
                                           // load Qt ends a cut chunked one as if whole, so even a
                                           // whole chunked body is not stored.
                                           FailedDownloadCase{"chunkedUpToItsFinalChunk", "/chunked/squat.mp4?size=100000"},
                                           FailedDownloadCase{"endedOnlyByClosingTheConnection", "/close/squat.mp4?size=100000"},
                                           FailedDownloadCase{"notFound", "/missing"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileCacheTest, ACopyExpiresAndIsRemoved) {
    auto cache = open({.maxAge = std::chrono::hours(1), .now = {}});
    const std::string url = server.url("/media/plank.mp4?size=1000");
    const auto [file, error] = fetch(*cache, url);
    ASSERT_TRUE(file.has_value()) << error;
    clock += 3599;
    EXPECT_TRUE(cache->lookupNow(url).has_value());
    clock += 2;
    EXPECT_FALSE(cache->lookupNow(url).has_value());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file->path)));
}

TEST_F(FileCacheTest, ACopyChangedOnDiskIsNotServed) {
    auto cache = open();
    const std::string url = server.url("/media/bridge.mp4?size=5000");
    const auto [file, error] = fetch(*cache, url);
    ASSERT_TRUE(file.has_value()) << error;
    ASSERT_TRUE(QFile::resize(QString::fromStdString(file->path), 10));
    EXPECT_FALSE(cache->lookupNow(url).has_value());
}

TEST_F(FileCacheTest, AKilledDownloadLeavesNoPartialEntry) {
    server.setChunkDelay(std::chrono::milliseconds(30));
    const std::string url = server.url("/media/back.mp4?size=2000000");
    const pid_t child = startChild(url);
    ASSERT_GT(child, 0);
    runEventLoopUntil([&] { return server.sent("/media/back.mp4") >= 4 * MediaServer::kChunk; });
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(filesIn(folder()).join(" ").contains(".part")) << "the child was killed mid-download";

    server.setChunkDelay(std::chrono::milliseconds(0));
    auto cache = open();
    expectNothingStoredFor(*cache, url);
    const auto [file, error] = fetch(*cache, url);
    ASSERT_TRUE(file.has_value()) << error;
    EXPECT_EQ(readFile(file->path), mediaBytes("/media/back.mp4", 2000000));
}

// Another connection that holds the index's exclusive lock (as another process writing would)
// until it is destroyed.
std::shared_ptr<void> holdExclusiveLock(const QString& database) {
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(database).constData(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot lock " << database.toStdString();
    }
    return std::shared_ptr<sqlite3>(db, [](sqlite3* held) {
        sqlite3_exec(held, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(held);
    });
}

// Waits for a child process's exit status while the event loop runs.
int waitForChild(pid_t child) {
    int status = 0;
    QTimer poll;
    poll.start(10);
    runEventLoopUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, std::chrono::seconds(60));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FileCacheTest, TwoProcessesOnOneFolderEachStoreOnlyTheirOwnCompleteCopy) {
    // The other process stores with the real time; on this process's test clock its copy would look
    // stored years ahead and be dropped.
    clock = wallClock();
    server.setChunkDelay(std::chrono::milliseconds(10));
    const std::string url = server.url("/media/pair.mp4?size=800000");
    const pid_t child = startChild(url);
    ASSERT_GT(child, 0);
    runEventLoopUntil([&] { return server.sent("/media/pair.mp4") >= 4 * MediaServer::kChunk; });

    // This process's cache sweeps the folder while the other one writes its part, then downloads
    // the same URL alongside it.
    auto cache = open();
    EXPECT_TRUE(filesIn(folder()).join(" ").contains(".part")) << "the other process's download was swept away";
    std::optional<std::pair<std::optional<CachedFile>, std::string>> mine;
    cache->fetchWith(url, [&](std::optional<CachedFile> file, std::string error) { mine.emplace(file, error); });

    EXPECT_EQ(waitForChild(child), 0) << "the other process stored its copy";
    const std::string whole = mediaBytes("/media/pair.mp4", 800000);
    if (auto seen = open()->lookupNow(url)) {
        EXPECT_EQ(readFile(seen->path), whole) << "a copy is complete or absent";
    }
    runEventLoopUntil([&] { return mine.has_value(); });
    ASSERT_TRUE(mine->first.has_value()) << mine->second;
    EXPECT_EQ(readFile(mine->first->path), whole);
    EXPECT_EQ(server.requests("/media/pair.mp4"), 2);
    cache.reset();

    const auto held = open()->lookupNow(url);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(readFile(held->path), whole);
    EXPECT_FALSE(filesIn(folder()).join(" ").contains(".part"));
}

// Waits for a child process's exit status without running the event loop, so that nothing of this
// process's downloads is handled meanwhile.
int waitForChildAlone(pid_t child) {
    int status = 0;
    for (int waited = 0; waited < 6000 && waitpid(child, &status, WNOHANG) != child; ++waited) usleep(10'000);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FileCacheTest, ADownloadThatCannotRecordItsCopyLeavesTheOtherProcessesCopyInPlace) {
    clock = wallClock();
    const std::string url = server.url("/media/second.mp4?size=200000");
    auto cache = open();
    std::optional<std::pair<std::optional<CachedFile>, std::string>> mine;
    cache->fetchWith(url, [&](std::optional<CachedFile> file, std::string error) { mine.emplace(file, error); });

    // The other process stores its copy while this one's download waits to be finished; then the
    // index stays locked while this one finishes.
    const pid_t child = startChild(url);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitForChildAlone(child), 0);
    const auto stored = open()->lookupNow(url);
    ASSERT_TRUE(stored.has_value());
    {
        const auto locked = holdExclusiveLock(indexPath());
        runEventLoopUntil([&] { return mine.has_value(); });
    }
    EXPECT_FALSE(mine->first.has_value()) << "the copy was reported though the index could not record it";

    const std::string whole = mediaBytes("/media/second.mp4", 200000);
    EXPECT_EQ(readFile(stored->path), whole);
    const auto held = open()->lookupNow(url);
    ASSERT_TRUE(held.has_value()) << "the other process's copy was removed";
    EXPECT_EQ(readFile(held->path), whole);
    EXPECT_FALSE(filesIn(folder()).join(" ").contains(".part"));
}

TEST_F(FileCacheTest, AnIndexFoundDamagedDuringADownloadLetsTheDownloadStoreItsCopy) {
    server.setChunkDelay(std::chrono::milliseconds(10));
    auto cache = open();
    const std::string url = server.url("/media/long.mp4?size=600000");
    std::optional<std::pair<std::optional<CachedFile>, std::string>> result;
    cache->fetchWith(url, [&](std::optional<CachedFile> file, std::string error) { result.emplace(file, error); });
    runEventLoopUntil([&] { return server.sent("/media/long.mp4") >= 4 * MediaServer::kChunk; });

    overwrite(indexPath(), QByteArray(8192, 'x'));
    EXPECT_FALSE(cache->lookupNow(server.url("/media/other.mp4")).has_value());
    ASSERT_FALSE(result.has_value());
    runEventLoopUntil([&] { return result.has_value(); });
    ASSERT_TRUE(result->first.has_value()) << result->second;
    EXPECT_EQ(readFile(result->first->path), mediaBytes("/media/long.mp4", 600000));
    EXPECT_TRUE(cache->lookupNow(url).has_value());
    cache.reset();
    EXPECT_TRUE(open()->lookupNow(url).has_value()) << "the copy is in the rebuilt index";
}

TEST_F(FileCacheTest, ModulesOfOneProcessOnOneFolderShareOneCache) {
    server.setChunkDelay(std::chrono::milliseconds(5));
    const std::string url = server.url("/media/twice.mp4?size=200000");
    auto first = QtFileCache::shared(root());
    auto second = QtFileCache::shared(root() + "/../app/");
    auto elsewhere = QtFileCache::shared(QDir(dir.path()).filePath("other"));
    EXPECT_EQ(first, second);
    EXPECT_NE(first, elsewhere);
    int stored = 0;
    for (QtFileCache* cache : {first.get(), second.get()}) {
        cache->fetchWith(url, [&](std::optional<CachedFile> file, std::string) { stored += file.has_value(); });
    }
    runEventLoopUntil([&] { return stored == 2; });
    EXPECT_EQ(server.requests("/media/twice.mp4"), 1) << "one download for both";

    first.reset();
    second.reset();
    auto reopened = QtFileCache::shared(root());
    EXPECT_TRUE(reopened->storing());
    EXPECT_TRUE(reopened->lookupNow(url).has_value());
}

// Runs SQL on the index as another program would, through its own connection.
void runSql(const QString& database, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (message != nullptr ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// The default SQLite file system, wrapped so that reads of the index fail with an I/O error while
// switched on, as a phone's protected files do while it is locked.
class FailingIndexReads {
public:
    static std::shared_ptr<void> during() {
        static FailingIndexReads installed;
        failing() = true;
        return std::shared_ptr<void>(nullptr, [](void*) { failing() = false; });
    }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        bool index;
    };

    FailingIndexReads() {
        _real = sqlite3_vfs_find(nullptr);
        _vfs = *_real;
        _vfs.zName = "kinlo_failing_reads";
        _vfs.szOsFile = static_cast<int>(sizeof(File)) + _real->szOsFile;
        _vfs.pAppData = this;
        _vfs.xOpen = &FailingIndexReads::open;
        sqlite3_vfs_register(&_vfs, 1);
    }

    static std::atomic<bool>& failing() {
        static std::atomic<bool> on = false;
        return on;
    }
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        auto* self = static_cast<FailingIndexReads*>(vfs->pAppData);
        auto* wrapped = reinterpret_cast<File*>(file);
        wrapped->real = reinterpret_cast<sqlite3_file*>(wrapped + 1);
        wrapped->index = name != nullptr && std::string(name).ends_with("/index.sqlite");
        const int rc = self->_real->xOpen(self->_real, name, wrapped->real, flags, outFlags);
        file->pMethods = wrapped->real->pMethods != nullptr ? &methods() : nullptr;
        return rc;
    }

    static const sqlite3_io_methods& methods() {
        static const sqlite3_io_methods m = {
            1,
            [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
            [](sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
                if (reinterpret_cast<File*>(f)->index && failing()) return SQLITE_IOERR_READ;
                return real(f)->pMethods->xRead(real(f), out, n, at);
            },
            [](sqlite3_file* f, const void* in, int n, sqlite3_int64 at) { return real(f)->pMethods->xWrite(real(f), in, n, at); },
            [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); },
            [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); },
            [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
            [](sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); },
            [](sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); },
            [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
            [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
            [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
            [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        };
        return m;
    }

    sqlite3_vfs* _real = nullptr;
    sqlite3_vfs _vfs{};
};

// What a fault case may touch: the index, the copy stored before the fault, the URL fetched after
// it, and a file outside the cache folder that must survive whatever the index says. Another copy
// stored before the fault stands by: it goes only with the whole index.
struct FaultScene {
    QString folder;
    QString index;
    std::string heldUrl;
    QString heldFile;
    std::string nextUrl;
    QString victim;
};

struct CacheFaultCase {
    const char* name;
    // Damages or blocks the folder; the fault lasts until the returned holder is released.
    std::function<std::shared_ptr<void>(const FaultScene&)> apply;
    // Whether a cache opened under the fault serves the copy stored before it.
    bool servedUnderFault;
    // Whether that copy is still served once the fault is gone.
    bool copyKept;
    // Whether the index (and with it the copy standing by) outlives the fault.
    bool indexKept = true;
};

void PrintTo(const CacheFaultCase& c, std::ostream* os) { *os << c.name; }

class CacheFaultTest : public FileCacheTest, public ::testing::WithParamInterface<CacheFaultCase> {};

TEST_P(CacheFaultTest, NeitherStopsTheCacheNorTouchesWhatIsNotItsOwn) {
    FaultScene scene{folder(), indexPath(), server.url("/media/neck.mp4?size=20000"), {},
                     server.url("/media/hip.mp4?size=20000"), QDir(dir.path()).filePath("victim.txt")};
    const std::string bystander = server.url("/media/knee.mp4?size=20000");
    {
        auto cache = open();
        const auto [file, error] = fetch(*cache, scene.heldUrl);
        ASSERT_TRUE(file.has_value()) << error;
        scene.heldFile = QString::fromStdString(file->path);
        ASSERT_TRUE(fetch(*cache, bystander).first.has_value());
    }
    overwrite(scene.victim, "not the cache's");

    std::shared_ptr<void> fault = GetParam().apply(scene);
    auto cache = open();
    EXPECT_EQ(cache->lookupNow(scene.heldUrl).has_value(), GetParam().servedUnderFault);
    fault.reset();
    EXPECT_EQ(cache->lookupNow(scene.heldUrl).has_value(), GetParam().copyKept) << "once the fault is gone";
    cache.reset();

    cache = open();
    EXPECT_EQ(QFile::exists(scene.heldFile), GetParam().copyKept) << "a copy no index names is removed";
    EXPECT_EQ(cache->lookupNow(bystander).has_value(), GetParam().indexKept);
    for (const std::string& url : {scene.heldUrl, scene.nextUrl}) {
        const auto [file, error] = fetch(*cache, url);
        EXPECT_TRUE(file.has_value()) << url << ": " << error;
    }
    EXPECT_EQ(server.requests("/media/neck.mp4"), GetParam().copyKept ? 1 : 2);
    cache.reset();

    cache = open();
    EXPECT_TRUE(cache->lookupNow(scene.heldUrl).has_value());
    EXPECT_TRUE(cache->lookupNow(scene.nextUrl).has_value());
    EXPECT_EQ(readFile(scene.victim.toStdString()), "not the cache's");
}

// Sets a column of the held copy's row, as a tampering program would.
std::function<std::shared_ptr<void>(const FaultScene&)> setInRow(std::string assignment) {
    return [assignment](const FaultScene& s) {
        runSql(s.index, "UPDATE entries SET " + assignment + " WHERE url = '" + s.heldUrl + "'");
        return std::shared_ptr<void>();
    };
}

// A directory with something in it where a file should be.
void makeDirectoryAt(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(QDir(path).filePath("inside")));
    overwrite(QDir(path).filePath("inside/file"), "x");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CacheFaultTest,
    ::testing::Values(
        // Passing errors: the index and the copies stay; the call plays from the network.
        CacheFaultCase{"indexLockedByAnotherProcess", [](const FaultScene& s) { return holdExclusiveLock(s.index); },
                       false, true},
        CacheFaultCase{"indexReadsFailWithAnIoError", [](const FaultScene&) { return FailingIndexReads::during(); },
                       false, true},
        // An index that cannot be read as ours is rebuilt empty.
        CacheFaultCase{"garbage",
                       [](const FaultScene& s) {
                           overwrite(s.index, QByteArray(8192, 'x'));
                           return std::shared_ptr<void>();
                       },
                       false, false, false},
        CacheFaultCase{"truncatedHeader",
                       [](const FaultScene& s) {
                           QFile f(s.index);
                           EXPECT_TRUE(f.open(QIODevice::ReadOnly));
                           const QByteArray head = f.read(50);
                           f.close();
                           overwrite(s.index, head);
                           return std::shared_ptr<void>();
                       },
                       false, false, false},
        CacheFaultCase{"damagedPages",
                       [](const FaultScene& s) {
                           QFile f(s.index);
                           EXPECT_TRUE(f.open(QIODevice::ReadWrite));
                           QByteArray bytes = f.readAll();
                           for (qsizetype i = 100; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
                           f.seek(0);
                           f.write(bytes);
                           return std::shared_ptr<void>();
                       },
                       false, false, false},
        CacheFaultCase{"foreignSchema",
                       [](const FaultScene& s) {
                           // Same file name, another program's table of the same name.
                           QFile::remove(s.index);
                           runSql(s.index, "CREATE TABLE entries (id INTEGER PRIMARY KEY)");
                           return std::shared_ptr<void>();
                       },
                       false, false, false},
        CacheFaultCase{"directoryWhereTheIndexShouldBe",
                       [](const FaultScene& s) {
                           QFile::remove(s.index);
                           makeDirectoryAt(s.index);
                           return std::shared_ptr<void>();
                       },
                       false, false, false},
        // Rows that are not ours are dropped, and nothing they name is touched.
        CacheFaultCase{"nullFileName",
                       [](const FaultScene& s) {
                           // A copy of the table keeps the columns and loses the NOT NULL constraints.
                           runSql(s.index, "CREATE TABLE lax AS SELECT * FROM entries; DROP TABLE entries; "
                                           "ALTER TABLE lax RENAME TO entries; UPDATE entries SET file = NULL "
                                           "WHERE url = '" + s.heldUrl + "'");
                           return std::shared_ptr<void>();
                       },
                       false, false},
        CacheFaultCase{"storedAtTheEarliestTime", setInRow("stored_at = -9223372036854775808"), false, false},
        CacheFaultCase{"storedAtTheLatestTime", setInRow("stored_at = 9223372036854775807"), false, false},
        CacheFaultCase{"fileNameClimbingOutOfTheFolder", setInRow("file = '../../victim.txt', size = 1"), false, false},
        CacheFaultCase{"absoluteFileName",
                       [](const FaultScene& s) {
                           return setInRow("file = '" + s.victim.toStdString() + "', size = 1")(s);
                       },
                       false, false},
        CacheFaultCase{"theIndexAsFileName", setInRow("file = 'index.sqlite', size = 1"), false, false},
        // A directory where a copy is to be moved is cleared away.
        CacheFaultCase{"directoryWhereACopyShouldBe",
                       [](const FaultScene& s) {
                           makeDirectoryAt(QDir(s.folder).filePath(QtFileCache::fileNameFor(s.nextUrl)));
                           return std::shared_ptr<void>();
                       },
                       true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Makes a folder unwritable for the process, root included (immutable), and undoes it on destruction.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : _path(QFile::encodeName(path).toStdString()) {
        if (geteuid() != 0) {
            _ok = chmod(_path.c_str(), 0555) == 0;
            return;
        }
        _ok = setImmutable(true);
    }
    ~ReadOnlyFolder() {
        if (geteuid() != 0) {
            chmod(_path.c_str(), 0755);
        } else if (_ok) {
            setImmutable(false);
        }
    }
    bool ok() const { return _ok; }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(_path.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    std::string _path;
    bool _ok = false;
};

TEST_F(FileCacheTest, AReadOnlyFolderServesWhatItHoldsAndStoresNothingNew) {
    const std::string held = server.url("/media/reach.mp4?size=4000");
    const std::string fresh = server.url("/media/stretch.mp4?size=4000");
    {
        auto cache = open();
        ASSERT_TRUE(fetch(*cache, held).first.has_value());
    }
    ReadOnlyFolder readOnly(folder());
    if (!readOnly.ok()) GTEST_SKIP() << "cannot make a read-only folder here";
    auto cache = open();
    EXPECT_TRUE(cache->lookupNow(held).has_value());
    EXPECT_FALSE(cache->lookupNow(fresh).has_value());
    const auto [file, error] = fetch(*cache, fresh);
    EXPECT_FALSE(file.has_value());
    EXPECT_FALSE(cache->lookupNow(fresh).has_value());
}

TEST_F(FileCacheTest, AFolderThatCannotBeCreatedLeavesTheCacheWithoutCopies) {
    ASSERT_TRUE(QDir().mkpath(root()));
    overwrite(folder(), "a file where the folder should be");
    auto cache = open();
    EXPECT_FALSE(cache->storing());
    const std::string url = server.url("/media/balance.mp4?size=4000");
    EXPECT_FALSE(cache->lookupNow(url).has_value());
    EXPECT_FALSE(fetch(*cache, url).first.has_value());
    EXPECT_EQ(server.requests("/media/balance.mp4"), 0) << "nothing is downloaded that cannot be kept";
}

TEST_F(FileCacheTest, AFullFolderFailsTheDownloadAndKeepsNoPart) {
    auto cache = open();
    const std::string url = server.url("/media/squat.mp4?size=1000000");
    // A file size limit makes writes fail as on a full disk; SIGXFSZ would kill the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit limited = before;
    limited.rlim_cur = 128 * 1024;
    setrlimit(RLIMIT_FSIZE, &limited);
    const auto [file, error] = fetch(*cache, url);
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_FALSE(file.has_value());
    EXPECT_NE(error.find("full"), std::string::npos) << error;
    expectNothingStoredFor(*cache, url);
}

TEST_F(FileCacheTest, ClosingTheCacheFailsDownloadsInFlightAndRemovesTheirParts) {
    server.setChunkDelay(std::chrono::milliseconds(20));
    auto cache = open();
    const std::string url = server.url("/media/plank.mp4?size=2000000");
    std::optional<std::string> failure;
    cache->fetchWith(url, [&](std::optional<CachedFile> file, std::string error) {
        failure = file ? std::string() : error;
    });
    runEventLoopUntil([&] { return server.sent("/media/plank.mp4") > 0; });
    cache.reset();
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->empty());
    EXPECT_FALSE(filesIn(folder()).join(" ").contains(".part"));
}

// Flips one byte in the middle of a file, its size unchanged.
void damageInPlace(const std::string& path) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 middle = file.size() / 2;
    file.seek(middle);
    char byte = 0;
    ASSERT_TRUE(file.getChar(&byte));
    file.seek(middle);
    ASSERT_TRUE(file.putChar(static_cast<char>(byte ^ 0x5a)));
}

TEST_F(FileCacheTest, ACopyDamagedInPlaceAtTheSameSizeIsDroppedWhenFirstOpenedAfterARestart) {
    const std::string url = server.url("/media/squat.mp4?size=50000");
    auto cache = open();
    const auto [file, error] = fetch(*cache, url);
    ASSERT_TRUE(file.has_value()) << error;
    cache.reset();
    damageInPlace(file->path);
    ASSERT_EQ(QFileInfo(QString::fromStdString(file->path)).size(), 50000);

    cache = open();
    EXPECT_FALSE(cache->lookupNow(url).has_value()) << "a damaged copy is served";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file->path)));
    const auto [again, againError] = fetch(*cache, url);
    ASSERT_TRUE(again.has_value()) << againError;
    EXPECT_EQ(readFile(again->path), mediaBytes("/media/squat.mp4", 50000));
    EXPECT_EQ(server.requests("/media/squat.mp4"), 2);
}

TEST_F(FileCacheTest, AnIndexOfTheEarlierSchemaKeepsItsCopiesAndTakesTheirChecksumsWhenFirstOpened) {
    const std::string url = server.url("/media/lunge.mp4?size=40000");
    auto cache = open();
    const auto [file, error] = fetch(*cache, url);
    ASSERT_TRUE(file.has_value()) << error;
    cache.reset();
    // The index as it was before validators and checksums were kept.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(indexPath()).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE earlier AS SELECT url, file, size, stored_at FROM entries; DROP TABLE entries; "
                           "CREATE TABLE entries (url TEXT PRIMARY KEY NOT NULL, file TEXT NOT NULL, size INTEGER NOT NULL, "
                           "stored_at INTEGER NOT NULL); INSERT INTO entries SELECT * FROM earlier; DROP TABLE earlier;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    cache = open();
    EXPECT_EQ(cache->lookupNow(url), file) << "an index of the earlier schema keeps working";
    cache.reset();
    damageInPlace(file->path);
    cache = open();
    EXPECT_FALSE(cache->lookupNow(url).has_value()) << "the checksum taken on first open is checked after a restart";
}

// How the origin answers when a day-old copy is asked about again.
struct RevalidationCase {
    const char* name;
    std::string answer;
    std::string bodyAfter;
    // Whether the row's time was renewed: the copy then outlives 30 days from its first store.
    bool renewed;
};

void PrintTo(const RevalidationCase& c, std::ostream* os) { *os << c.name; }

class RevalidationTest : public FileCacheTest, public ::testing::WithParamInterface<RevalidationCase> {};

TEST_P(RevalidationTest, AfterADayTheCopyIsAskedAboutWithItsValidatorsWhileItStillPlays) {
    RawHttpServer origin([](std::size_t) { return RawHttpServer::Action::answer; });
    origin.answerWith("HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nLast-Modified: Sat, 02 Jan 2027 10:00:00 GMT\r\n"
                      "Content-Length: 5\r\n\r\nfirst");
    const std::string url = origin.origin() + "/videos/plank.mp4";
    auto cache = open({.maxAge = std::chrono::hours(24 * 30), .now = {}, .servesPlayers = true});
    const auto [file, error] = fetch(*cache, url);
    ASSERT_TRUE(file.has_value()) << error;

    clock += 23 * 3600;
    EXPECT_TRUE(cache->lookupNow(url).has_value());
    EXPECT_EQ(cache->downloadsInFlight(), 0u) << "a copy younger than a day is asked about";
    clock += 3600 + 1;
    origin.answerWith(GetParam().answer);
    const auto meanwhile = cache->lookupNow(url);
    ASSERT_TRUE(meanwhile.has_value()) << "the lookup waits for the revalidation";
    EXPECT_EQ(readFile(meanwhile->path), "first");
    const std::optional<PlayableSource> played = QtFileCache::playableFor(url);
    ASSERT_TRUE(played.has_value());
    EXPECT_EQ(played->uri.rfind("file://", 0), 0u) << "a player reads the revalidation, not the copy: " << played->uri;
    runEventLoopUntil([&] { return cache->downloadsInFlight() == 0; });

    const std::vector<std::string> requests = origin.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].find("If-None-Match: \"v1\"\r\n"), std::string::npos) << requests[1];
    EXPECT_NE(requests[1].find("If-Modified-Since: Sat, 02 Jan 2027 10:00:00 GMT\r\n"), std::string::npos) << requests[1];
    const auto after = cache->lookupNow(url);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(readFile(after->path), GetParam().bodyAfter);
    EXPECT_EQ(cache->revalidationsStarted(), 1u) << "asked about more than once a day";

    // 30 days after the first store, 29 after the revalidation.
    clock += 29 * 24 * 3600;
    EXPECT_EQ(cache->lookupNow(url).has_value(), GetParam().renewed);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RevalidationTest,
    ::testing::Values(RevalidationCase{"notModifiedRenewsTheRow", "HTTP/1.1 304 Not Modified\r\nETag: \"v1\"\r\n\r\n", "first", true},
                      RevalidationCase{"aNewFileReplacesTheCopy",
                                       "HTTP/1.1 200 OK\r\nETag: \"v2\"\r\nContent-Length: 6\r\n\r\nsecond", "second", true},
                      RevalidationCase{"aFailureKeepsTheCopyUntilItExpires",
                                       "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n", "first", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A request a player makes to the cache's stream of a download in progress.
struct StreamRequestCase {
    const char* name;
    std::string route;
    QByteArray range;
    int status;
    // The bytes of the 1,000,000-byte file the answer holds.
    std::size_t from;
    std::size_t length;
    // A download cut short: the answer ends early with an error.
    bool cut;
    // Asked once the download has come this far: many windows of it at once.
    std::size_t askAfter = 0;
};

void PrintTo(const StreamRequestCase& c, std::ostream* os) { *os << c.name; }

class StreamRequestTest : public FileCacheTest, public ::testing::WithParamInterface<StreamRequestCase> {};

TEST_P(StreamRequestTest, ThePlayersStreamServesTheDownloadAsItArrives) {
    const StreamRequestCase& c = GetParam();
    server.setChunkDelay(std::chrono::milliseconds(2));
    const std::string url = server.url(c.route + "?size=1000000");
    auto cache = open({.maxAge = std::chrono::hours(24 * 30), .now = {}, .servesPlayers = true});
    std::optional<std::optional<CachedFile>> stored;
    cache->fetchWith(url, [&](std::optional<CachedFile> file, std::string) { stored = file; });
    runEventLoopUntil([&] { return server.sent(c.route) >= c.askAfter; });
    const std::optional<PlayableSource> playable = QtFileCache::playableFor(url);
    ASSERT_TRUE(playable.has_value());
    ASSERT_EQ(playable->uri.rfind("http://127.0.0.1:", 0), 0u) << playable->uri;

    QNetworkAccessManager client;
    QNetworkRequest request(QUrl(QString::fromStdString(playable->uri)));
    if (!c.range.isEmpty()) request.setRawHeader("Range", c.range);
    QNetworkReply* reply = client.get(request);
    runEventLoopUntil([&] { return reply->isFinished(); });
    const QByteArray body = reply->readAll();
    const std::string bytes = mediaBytes(c.route, 1000000);
    if (c.cut) {
        EXPECT_NE(reply->error(), QNetworkReply::NoError);
        EXPECT_LT(static_cast<std::size_t>(body.size()), c.length);
    } else {
        EXPECT_EQ(reply->error() == QNetworkReply::NoError, c.status < 400) << reply->errorString().toStdString();
        EXPECT_EQ(body.toStdString(), bytes.substr(c.from, c.length));
    }
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), c.status);
    delete reply;
    runEventLoopUntil([&] { return stored.has_value(); });
    EXPECT_EQ(stored->has_value(), !c.cut);
    EXPECT_EQ(server.requests(c.route), 1) << "the stream asked the origin again";
}

INSTANTIATE_TEST_SUITE_P(
    Requests, StreamRequestTest,
    ::testing::Values(StreamRequestCase{"whole", "/media/move.mp4", "", 200, 0, 1000000, false},
                      StreamRequestCase{"fromAnOffset", "/media/move.mp4", "bytes=600000-", 206, 600000, 400000, false},
                      StreamRequestCase{"aSpan", "/media/move.mp4", "bytes=100-199", 206, 100, 100, false},
                      StreamRequestCase{"theTail", "/media/move.mp4", "bytes=-1000", 206, 999000, 1000, false},
                      StreamRequestCase{"pastTheEnd", "/media/move.mp4", "bytes=1000000-", 416, 0, 0, false},
                      StreamRequestCase{"cutShort", "/cut/move.mp4", "", 200, 0, 1000000, true},
                      StreamRequestCase{"mostlyThereAlready", "/media/move.mp4", "", 200, 0, 1000000, false, 900000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kinlo
