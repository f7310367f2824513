#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_runtime/platform/file_cache.h"

namespace kinlo {

// A file cache for tests: holds the files it is given, records every lookup and fetch, and
// completes each call `latency` later on the manual scheduler. A fetch stores "/cache/<n>" unless
// the URL is marked as failing.
class FakeFileCache final : public FileCache {
public:
    explicit FakeFileCache(ManualScheduler& scheduler, Milliseconds latency = Milliseconds(10))
        : _scheduler(scheduler), _latency(latency) {}

    void hold(const std::string& url, const std::string& path) { _files[url] = CachedFile{url, path}; }
    void failFetchesOf(const std::string& url) { _failing[url] = true; }
    void failLookups(bool fail) { _failLookups = fail; }

    const std::vector<std::string>& lookups() const { return _lookups; }
    const std::vector<std::string>& fetches() const { return _fetches; }

    Task<std::optional<CachedFile>> lookup(std::string url) override {
        _lookups.push_back(url);
        co_await later();
        if (_failLookups) throw FileCacheError("index unreadable");
        const auto found = _files.find(url);
        if (found == _files.end()) co_return std::nullopt;
        co_return found->second;
    }

    Task<CachedFile> fetch(std::string url) override {
        _fetches.push_back(url);
        co_await later();
        if (_failing.count(url)) throw FileCacheError("download failed: " + url);
        if (!_files.count(url)) hold(url, "/cache/" + std::to_string(_files.size()));
        co_return _files.at(url);
    }

private:
    Task<void> later() {
        Callback<bool> elapsed([this](auto resolve, auto) {
            _scheduler.postDelayed(_latency, [resolve] { resolve(true); });
        });
        co_await elapsed;
    }

    ManualScheduler& _scheduler;
    Milliseconds _latency;
    std::map<std::string, CachedFile> _files;
    std::map<std::string, bool> _failing;
    bool _failLookups = false;
    std::vector<std::string> _lookups;
    std::vector<std::string> _fetches;
};

}  // namespace kinlo
