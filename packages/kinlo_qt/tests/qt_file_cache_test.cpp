#include "media_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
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

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

struct WithApplication {
    WithApplication() { testApplication(); }
};

class FileCacheTest : public ::testing::Test, private WithApplication {
protected:
    std::unique_ptr<QtFileCache> open(QtFileCache::Options options = {}) {
        if (!options.now) options.now = [this] { return clock; };
        return std::make_unique<QtFileCache>(dir.path(), std::move(options));
    }
    QString folder() const { return QDir(dir.path()).filePath("kinlo_media"); }
    QString indexPath() const { return QDir(folder()).filePath("index.sqlite"); }

    // Fetches and waits; the copy or the failure text.
    static std::pair<std::optional<CachedFile>, std::string> fetch(QtFileCache& cache, const std::string& url) {
        std::optional<std::pair<std::optional<CachedFile>, std::string>> result;
        cache.fetchWith(url, [&](std::optional<CachedFile> file, std::string error) { result.emplace(file, error); });
        runEventLoopUntil([&] { return result.has_value(); });
        return *result;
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
    fetch(*cache, url);
    EXPECT_EQ(server.requests(route), 2) << "a failure is not remembered";
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedDownloadTest,
                         ::testing::Values(FailedDownloadCase{"connectionCutMidway", "/cut/squat.mp4?size=400000"},
                                           FailedDownloadCase{"noAnnouncedLength", "/chunked/squat.mp4?size=100000"},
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
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string folder = dir.path().toStdString();
        execl(KINLO_FILE_CACHE_CHILD, KINLO_FILE_CACHE_CHILD, folder.c_str(), url.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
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

struct CorruptIndexCase {
    const char* name;
    void (*damage)(const QString& indexPath);
};

void PrintTo(const CorruptIndexCase& c, std::ostream* os) { *os << c.name; }

class CorruptIndexTest : public FileCacheTest, public ::testing::WithParamInterface<CorruptIndexCase> {};

TEST_P(CorruptIndexTest, IsRebuiltAndTheCacheWorksOn) {
    const std::string url = server.url("/media/neck.mp4?size=20000");
    std::string stalePath;
    {
        auto cache = open();
        const auto [file, error] = fetch(*cache, url);
        ASSERT_TRUE(file.has_value()) << error;
        stalePath = file->path;
    }
    GetParam().damage(indexPath());

    auto cache = open();
    EXPECT_TRUE(cache->storing());
    EXPECT_FALSE(cache->lookupNow(url).has_value());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(stalePath))) << "a copy no index names is removed";
    const auto [file, error] = fetch(*cache, url);
    ASSERT_TRUE(file.has_value()) << error;
    EXPECT_TRUE(cache->lookupNow(url).has_value());
    EXPECT_EQ(server.requests("/media/neck.mp4"), 2);
}

void overwrite(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptIndexTest,
    ::testing::Values(
        CorruptIndexCase{"garbage", [](const QString& p) { overwrite(p, QByteArray(8192, 'x')); }},
        CorruptIndexCase{"truncatedHeader",
                         [](const QString& p) {
                             QFile f(p);
                             ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                             const QByteArray head = f.read(50);
                             f.close();
                             overwrite(p, head);
                         }},
        CorruptIndexCase{"damagedPages",
                         [](const QString& p) {
                             QFile f(p);
                             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                             QByteArray bytes = f.readAll();
                             for (qsizetype i = 100; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
                             f.seek(0);
                             f.write(bytes);
                         }},
        CorruptIndexCase{"foreignSchema",
                         [](const QString& p) {
                             QFile::remove(p);
                             // Same file name, other program's table of the same name.
                             const std::string command = "sqlite3 '" + p.toStdString() +
                                                         "' 'CREATE TABLE entries (id INTEGER PRIMARY KEY);' 2>/dev/null";
                             if (std::system(command.c_str()) != 0) {
                                 overwrite(p, QByteArray("SQLite format 3", 16) + QByteArray(4080, '\0'));
                             }
                         }}),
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
    QDir(dir.path()).rmdir("kinlo_media");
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

}  // namespace
}  // namespace kinlo
