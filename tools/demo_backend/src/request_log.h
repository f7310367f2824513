#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

#include "http_helpers.h"

namespace kinlo::demo {

// Every request the server received, for end-to-end tests to assert on; optionally also appended to a
// file, one JSON object per line.
class RequestLog {
public:
    // Throws std::runtime_error when the file cannot be opened for appending.
    explicit RequestLog(const std::optional<std::filesystem::path>& file);

    // `status` is the one the answer carries.
    void record(const httplib::Request& request, int status);
    Json entries() const;
    void clear();

    // {"method", "path", "target", "query", "headers", "body", "status"}; "query" is decoded, "target"
    // as sent, "status" the answer's.
    static Json entryOf(const httplib::Request& request, int status);

private:
    mutable std::mutex _mutex;
    std::vector<Json> _entries;
    std::ofstream _file;
};

}  // namespace kinlo::demo
