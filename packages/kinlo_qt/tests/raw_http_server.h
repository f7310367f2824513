#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kinlo {

// A loopback HTTP/1.1 server on an ephemeral port that keeps the raw bytes it receives, so a test sees
// exactly what went on the wire (a second request hidden in a header, a re-sent request).
class RawHttpServer {
public:
    enum class Action {
        answer,          // the answer (by default 200 with a small JSON body); the connection stays open
        stallThenClose,  // no answer: wait `stall`, then close the connection
        answerThenClose, // the answer, then the connection closes (a cut body when it is short)
    };
    // What to do with the request of the given index (0 for the first received).
    using Script = std::function<Action(std::size_t index)>;

    explicit RawHttpServer(Script script, std::chrono::milliseconds stall = std::chrono::milliseconds(0))
        : _script(std::move(script)), _stall(stall) {
        _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (_listener < 0 || ::pipe(_wake) != 0) throw std::runtime_error("RawHttpServer: no socket");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(_listener, 8) != 0 ||
            ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("RawHttpServer: cannot listen on loopback");
        }
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { serve(); });
    }

    ~RawHttpServer() { stop(); }
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    // Ends the server thread; everything received so far stays readable.
    void stop() {
        if (!_thread.joinable()) return;
        const char byte = 0;
        [[maybe_unused]] auto written = ::write(_wake[1], &byte, 1);
        _thread.join();
        ::close(_listener);
        ::close(_wake[0]);
        ::close(_wake[1]);
    }

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(_port); }

    // The bytes sent for every answered request from now on: a status line, headers and body.
    void answerWith(std::string bytes) {
        std::lock_guard lock(_mutex);
        _answer = std::move(bytes);
    }

    // Every byte received, over all connections, in order.
    std::string raw() const {
        std::lock_guard lock(_mutex);
        return _raw;
    }
    // Each complete request (head and body) as received.
    std::vector<std::string> requests() const {
        std::lock_guard lock(_mutex);
        return _requests;
    }
    int connections() const { return _connections; }

private:
    using Clock = std::chrono::steady_clock;

    struct Client {
        int fd;
        std::string pending;
        std::optional<Clock::time_point> closeAt;  // set once it stalls: no more answers on it
    };

    void serve() {
        std::vector<Client> clients;
        while (true) {
            std::vector<pollfd> fds = {{_wake[0], POLLIN, 0}, {_listener, POLLIN, 0}};
            int timeout = -1;
            for (const Client& client : clients) {
                fds.push_back({client.fd, POLLIN, 0});
                if (client.closeAt) {
                    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*client.closeAt - Clock::now());
                    const int ms = std::max<int>(0, static_cast<int>(left.count()));
                    timeout = timeout < 0 ? ms : std::min(timeout, ms);
                }
            }
            ::poll(fds.data(), fds.size(), timeout);
            if (fds[0].revents) break;
            const std::size_t polled = clients.size();
            if (fds[1].revents) {
                const int fd = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    ++_connections;
                    clients.push_back({fd, {}, std::nullopt});
                }
            }
            for (std::size_t i = 0; i < clients.size(); ++i) {
                Client& client = clients[i];
                bool open = true;
                if (i < polled && fds[2 + i].revents) open = receive(client);
                if (client.closeAt && Clock::now() >= *client.closeAt) open = false;
                if (!open) {
                    ::close(client.fd);
                    client.fd = -1;
                }
            }
            std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
        }
        for (const Client& client : clients) ::close(client.fd);
    }

    // Reads what arrived and acts on every complete request in it; false when the peer closed.
    bool receive(Client& client) {
        char buffer[4096];
        const ssize_t got = ::recv(client.fd, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        {
            std::lock_guard lock(_mutex);
            _raw.append(buffer, static_cast<std::size_t>(got));
        }
        if (client.closeAt) return true;
        client.pending.append(buffer, static_cast<std::size_t>(got));
        // Every complete request in the bytes so far, a pipelined or smuggled one included.
        while (true) {
            const std::size_t headEnd = client.pending.find("\r\n\r\n");
            if (headEnd == std::string::npos) return true;
            const std::size_t total = headEnd + 4 + contentLength(client.pending.substr(0, headEnd));
            if (client.pending.size() < total) return true;
            const std::size_t index = record(client.pending.substr(0, total));
            client.pending.erase(0, total);
            const Action action = _script(index);
            if (action == Action::stallThenClose) {
                client.closeAt = Clock::now() + _stall;
                return true;
            }
            std::string answer;
            {
                std::lock_guard lock(_mutex);
                answer = _answer;
            }
            if (::send(client.fd, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) return false;
            if (action == Action::answerThenClose) return false;
        }
    }

    std::size_t record(std::string request) {
        std::size_t index = 0;
        {
            std::lock_guard lock(_mutex);
            index = _requests.size();
            _requests.push_back(std::move(request));
        }
        // Wakes the test's event loop, which may be waiting on what this thread recorded.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
        return index;
    }

    static std::size_t contentLength(const std::string& head) {
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::size_t at = lower.find("\r\ncontent-length:");
        if (at == std::string::npos) return 0;
        return std::stoul(lower.substr(at + std::strlen("\r\ncontent-length:")));
    }

    Script _script;
    std::chrono::milliseconds _stall;
    int _listener = -1;
    int _wake[2] = {-1, -1};
    int _port = 0;
    std::atomic<int> _connections = 0;
    std::thread _thread;
    mutable std::mutex _mutex;
    std::string _raw;
    std::vector<std::string> _requests;
    std::string _answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
};

}  // namespace kinlo
