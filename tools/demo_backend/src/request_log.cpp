#include "request_log.h"

#include <stdexcept>

namespace kinlo::demo {

RequestLog::RequestLog(const std::optional<std::filesystem::path>& file) {
    if (!file) return;
    _file.open(*file, std::ios::app | std::ios::binary);
    if (!_file) throw std::runtime_error("cannot open record file " + file->string());
}

Json RequestLog::entryOf(const httplib::Request& request, int status) {
    Json query = Json::object();
    for (const auto& [key, value] : parseQuery(request.target)) query[key] = value;
    Json headers = Json::object();
    for (const auto& [name, value] : request.headers) {
        // httplib adds the peer's address as pseudo headers; they are not what the client sent.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
            continue;
        headers[name] = value;
    }
    return Json{{"method", request.method},  {"path", request.path},          {"target", request.target},
                {"query", std::move(query)}, {"headers", std::move(headers)}, {"body", request.body},
                {"status", status}};
}

void RequestLog::record(const httplib::Request& request, int status) {
    Json entry = entryOf(request, status);
    std::lock_guard lock(_mutex);
    if (_file.is_open()) {
        // Replace invalid UTF-8 instead of failing: the body is whatever the client sent.
        _file << entry.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
        _file.flush();
    }
    _entries.push_back(std::move(entry));
}

Json RequestLog::entries() const {
    std::lock_guard lock(_mutex);
    return Json(_entries);
}

void RequestLog::clear() {
    std::lock_guard lock(_mutex);
    _entries.clear();
}

}  // namespace kinlo::demo
