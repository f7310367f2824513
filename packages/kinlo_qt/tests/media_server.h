#pragma once

// Without it a keep-alive reply stalls on the client's delayed acknowledgement. Debian's
// cpp-httplib builds the server's constructor into its shared library, where this macro cannot
// reach, so the server also sets the option explicitly.
#define CPPHTTPLIB_TCP_NODELAY true
#include <httplib.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace kinlo {

// Deterministic bytes of a given size, different for each name.
inline std::string mediaBytes(const std::string& name, std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t x = 2166136261u;
    for (char c : name) x = (x ^ static_cast<unsigned char>(c)) * 16777619u;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<char>(x >> 24);
    }
    return bytes;
}

// A loopback media server. GET /media/<name>?size=N streams N bytes with a Content-Length in 16 KiB
// chunks; /cut/<name>?size=N announces N and closes the connection halfway; /chunked/<name> sends
// no length, in chunked encoding ending with its final chunk; /chunkcut/<name> does the same but
// closes the connection halfway, before the final chunk; /close/<name> sends neither a length nor
// chunks and ends the body by closing the connection; /clip/<file> serves a file of the folder, with
// byte ranges (cut halfway with ?cut=1); /missing answers 404. A chunk delay slows
// every stream down. Counts requests and bytes sent per path.
class MediaServer {
public:
    static constexpr std::size_t kChunk = 16 * 1024;

    // With a folder, its files are served under /files/ too.
    explicit MediaServer(const std::string& folder = {}) {
        if (!folder.empty()) {
            _server.set_file_extension_and_mimetype_mapping("mp4", "video/mp4");
            _server.set_mount_point("/files", folder);
            _server.set_file_request_handler([this](const httplib::Request& request, httplib::Response&) { count(request.path); });
        }
        _server.set_tcp_nodelay(true);
        _server.set_keep_alive_timeout(1);
        _server.Get(R"(/(media|cut|chunked|chunkcut|close)/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string kind = request.matches[1];
            const std::string path = request.path;
            count(path);
            const std::size_t size =
                request.has_param("size") ? std::stoul(request.get_param_value("size")) : 256 * 1024;
            auto body = std::make_shared<std::string>(mediaBytes(path, size));
            const bool halfway = kind == "cut" || kind == "chunkcut";
            const std::size_t stopAt = halfway ? size / 2 : size;
            auto provider = [this, body, stopAt, path](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= stopAt) return false;  // closes the connection
                if (_chunkDelay.load().count() > 0) std::this_thread::sleep_for(_chunkDelay.load());
                const std::size_t n = std::min(kChunk, stopAt - offset);
                if (!sink.write(body->data() + offset, n)) return false;
                addSent(path, n);
                return true;
            };
            if (kind == "chunked" || kind == "chunkcut") {
                response.set_chunked_content_provider("video/mp4", [provider, size](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= size) {
                        sink.done();
                        return true;
                    }
                    return provider(offset, sink);
                });
            } else if (kind == "close") {
                response.set_content_provider("video/mp4", [provider, size](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= size) {
                        sink.done();
                        return true;
                    }
                    return provider(offset, sink);
                });
            } else {
                response.set_content_provider(
                    size, "video/mp4",
                    [provider](std::size_t offset, std::size_t, httplib::DataSink& sink) { return provider(offset, sink); });
            }
        });
        // A file of the folder in 16 KiB chunks, slowed like the other streams, with byte ranges.
        _server.Get(R"(/clip/([^/]+))", [this, folder](const httplib::Request& request, httplib::Response& response) {
            const std::string path = request.path;
            count(path);
            std::ifstream in(folder + "/" + std::string(request.matches[1]), std::ios::binary);
            if (folder.empty() || !in) {
                response.status = 404;
                return;
            }
            auto body = std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // With ?cut=1 the connection closes halfway through the file, whatever range was asked.
            const std::size_t stopAt = request.has_param("cut") ? body->size() / 2 : body->size();
            response.set_content_provider(
                body->size(), "video/mp4",
                [this, body, path, stopAt](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    if (offset >= body->size() / 2) waitWhileHeld();
                    if (offset >= stopAt) return false;
                    if (_chunkDelay.load().count() > 0) std::this_thread::sleep_for(_chunkDelay.load());
                    const std::size_t n = std::min({kChunk, length, stopAt - offset});
                    if (!sink.write(body->data() + offset, n)) return false;
                    addSent(path, n);
                    return true;
                });
        });
        _server.Get("/missing", [this](const httplib::Request& request, httplib::Response& response) {
            count(request.path);
            response.status = 404;
            response.set_content("no such file", "text/plain");
        });
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] {
            _server.listen_after_bind();
            _listenReturned = true;
        });
    }

    ~MediaServer() {
        release();
        while (!_server.is_running() && !_listenReturned) std::this_thread::yield();
        _server.stop();
        _thread.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }
    void setChunkDelay(std::chrono::milliseconds delay) { _chunkDelay = delay; }
    // A /clip response that reached its half waits there until released (and a ?cut=1 one is then
    // cut): a test knows what a reader saw while the rest had not arrived, however loaded the machine.
    void holdHalfway() { _held = true; }
    void release() {
        {
            std::lock_guard lock(_mutex);
            _held = false;
        }
        _released.notify_all();
    }

    int requests(const std::string& path) const {
        std::lock_guard lock(_mutex);
        const auto it = _requests.find(path);
        return it == _requests.end() ? 0 : it->second;
    }
    std::size_t sent(const std::string& path) const {
        std::lock_guard lock(_mutex);
        const auto it = _sent.find(path);
        return it == _sent.end() ? 0 : it->second;
    }

private:
    void waitWhileHeld() {
        std::unique_lock lock(_mutex);
        _released.wait(lock, [this] { return !_held; });
    }
    void count(const std::string& path) {
        std::lock_guard lock(_mutex);
        ++_requests[path];
    }
    void addSent(const std::string& path, std::size_t n) {
        {
            std::lock_guard lock(_mutex);
            _sent[path] += n;
        }
        // Wakes a test's event loop that waits on what this thread sent.
        if (auto* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
    }

    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    std::atomic<bool> _listenReturned = false;
    std::atomic<std::chrono::milliseconds> _chunkDelay{std::chrono::milliseconds(0)};
    mutable std::mutex _mutex;
    bool _held = false;
    std::condition_variable _released;
    std::map<std::string, int> _requests;
    std::map<std::string, std::size_t> _sent;
};

}  // namespace kinlo
