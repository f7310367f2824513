/*
 * Serves downloads to players over loopback HTTP while their files are still growing. A socket's
 * bytes collect in receive until the request head is whole; advance then runs step, which has
 * respond settle the status and the byte range and copies file bytes to the socket. The arriving
 * request, bytesWritten and pump all lead to that same step, so a response can stop at any offset
 * and go on later from its connection's own position. Nothing here takes a lock: calls have to
 * come from the thread whose event loop runs the sockets.
 */
#include "kinlo_qt/cache_stream_server.h"

#include <unistd.h>

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <vector>

namespace kinlo {

namespace {

// A request head larger than this is not a player's.
constexpr qsizetype kMaxHead = 16 * 1024;
// Written ahead of what the player took: a paused player holds the download's bytes on disk, not here.
constexpr qint64 kWindow = 256 * 1024;
constexpr qint64 kChunk = 64 * 1024;

// The asked range of a body of `size` bytes as [start, end), or none for the whole body. A range
// this server does not take (several, or malformed) gets the whole body, as HTTP allows.
struct Range {
    qint64 start = 0;
    qint64 end = 0;
    bool satisfiable = true;
};

std::optional<Range> rangeOf(const QByteArray& header, qint64 size) {
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes=") || value.contains(',')) return std::nullopt;
    const QByteArray bounds = value.mid(6).trimmed();
    const qsizetype dash = bounds.indexOf('-');
    if (dash < 0) return std::nullopt;
    bool firstOk = false;
    bool lastOk = false;
    const QByteArray firstText = bounds.left(dash).trimmed();
    const QByteArray lastText = bounds.mid(dash + 1).trimmed();
    const qint64 first = firstText.toLongLong(&firstOk);
    const qint64 last = lastText.toLongLong(&lastOk);
    Range range;
    // "bytes=-500" asks for the last 500 bytes: of 2000 that is [1500, 2000). A suffix longer than
    // the body is clamped to start at 0.
    if (firstText.isEmpty()) {
        if (!lastOk || last <= 0) return std::nullopt;
        range.start = std::max<qint64>(0, size - last);
        range.end = size;
    } else {
        if (!firstOk || first < 0 || (!lastText.isEmpty() && (!lastOk || last < first))) return std::nullopt;
        range.start = first;
        // The header's last byte is inclusive and Range's end is not: "bytes=0-99" becomes [0,
        // 100). An end past the body is cut to its size.
        range.end = lastText.isEmpty() ? size : std::min(size, last + 1);
    }
    // A start at or past the end is still returned, not dropped, so that respond can tell it from
    // a malformed header: it answers 416 to the first and sends the whole body for the second.
    range.satisfiable = range.start < size;
    return range;
}

}  // namespace

StreamedDownload::~StreamedDownload() {
    // The descriptor belongs to this object. Connections share the object, so the file stays
    // readable for a response under way even after its path is unpublished.
    if (fd >= 0) ::close(fd);
}

struct CacheStreamServer::State {
    struct Connection {
        QTcpSocket* socket = nullptr;
        QByteArray head;
        bool parsed = false;
        bool headOnly = false;
        QByteArray rangeHeader;
        std::shared_ptr<StreamedDownload> body;
        bool responded = false;
        // File offsets: the next byte to send and the one after the last. They carry a response
        // from one step to the next.
        qint64 next = 0;
        qint64 end = 0;
        bool advancing = false;
        bool again = false;
    };

    std::unique_ptr<QTcpServer> server = std::make_unique<QTcpServer>();
    std::map<std::string, std::shared_ptr<StreamedDownload>> published;
    // Shared: a call that closes a socket may drop its connection while a caller still holds it.
    std::map<QTcpSocket*, std::shared_ptr<Connection>> connections;
    qint64 served = 0;

    void accept() {
        // One newConnection signal may stand for several waiting sockets, so the queue is emptied
        // each time.
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            auto connection = std::make_shared<Connection>();
            connection->socket = socket;
            connections[socket] = connection;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { receive(socket); });
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { advanceSocket(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] { drop(socket); });
            // Bytes that arrived before readyRead was connected would otherwise sit unread until
            // more came.
            if (socket->bytesAvailable() > 0) receive(socket);
        }
    }

    void drop(QTcpSocket* socket) {
        // The erase makes a second call for the same socket do nothing. Deletion is deferred
        // because this may run inside one of the socket's own signals.
        if (connections.erase(socket) == 0) return;
        QObject::disconnect(socket, nullptr, socket, nullptr);
        socket->deleteLater();
    }

    void advanceSocket(QTcpSocket* socket) {
        const auto found = connections.find(socket);
        if (found == connections.end()) return;
        const std::shared_ptr<Connection> held = found->second;
        advance(*held);
    }

    void receive(QTcpSocket* socket) {
        const auto found = connections.find(socket);
        if (found == connections.end()) return;
        const std::shared_ptr<Connection> held = found->second;
        Connection& c = *held;
        // One request per connection: what follows it is not read.
        if (c.parsed) {
            socket->readAll();
            return;
        }
        c.head += socket->readAll();
        // A head can arrive in pieces: they are gathered until the blank line, and the size limit
        // is tested only while that line is missing.
        const qsizetype headEnd = c.head.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (c.head.size() > kMaxHead) answer(c, "431 Request Header Fields Too Large");
            return;
        }
        c.parsed = true;
        const QList<QByteArray> lines = c.head.left(headEnd).split('\n');
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        if (request.size() != 3 || !request[2].startsWith("HTTP/1.")) return answer(c, "400 Bad Request");
        if (request[0] != "GET" && request[0] != "HEAD") return answer(c, "405 Method Not Allowed");
        c.headOnly = request[0] == "HEAD";
        // The lookup skips the first character unseen; the test below then insists that it was a
        // slash.
        const auto body = published.find(request[1].mid(1).toStdString());
        if (!request[1].startsWith('/') || body == published.end()) return answer(c, "404 Not Found");
        c.body = body->second;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            // 6 is the length of "range:". If the header is repeated, the last one counts.
            if (line.toLower().startsWith("range:")) c.rangeHeader = line.mid(6);
        }
        advance(c);
    }

    // A response with no body, then the connection closes.
    void answer(Connection& c, const QByteArray& status, const QByteArray& extra = {}) {
        c.responded = true;
        c.socket->write("HTTP/1.1 " + status + "\r\n" + extra + "Content-Length: 0\r\nConnection: close\r\n\r\n");
        // Qt sends what is still queued before it closes, so the answer is not lost.
        c.socket->disconnectFromHost();
    }

    void respond(Connection& c) {
        const StreamedDownload& body = *c.body;
        switch (body.phase) {
            case StreamedDownload::Phase::waiting:
                // Leaves responded false: the request stays open, and the next pump after a phase
                // change comes back here.
                return;
            case StreamedDownload::Phase::refused:
                return answer(c, "302 Found", "Location: " + QByteArray::fromStdString(body.origin) + "\r\n");
            case StreamedDownload::Phase::failed:
                return answer(c, "502 Bad Gateway");
            case StreamedDownload::Phase::streaming:
            case StreamedDownload::Phase::complete:
                break;
        }
        // The range is resolved this late because it needs the body's size, which is -1 until a
        // download sets it.
        const std::optional<Range> range = c.rangeHeader.isEmpty() ? std::nullopt : rangeOf(c.rangeHeader, body.size);
        const QByteArray size = QByteArray::number(body.size);
        if (range && !range->satisfiable) {
            return answer(c, "416 Range Not Satisfiable", "Content-Range: bytes */" + size + "\r\n");
        }
        // "bytes=100-199" of 1000 gives next 100 and end 200, hence "Content-Range: bytes
        // 100-199/1000" and a Content-Length of 100.
        c.next = range ? range->start : 0;
        c.end = range ? range->end : body.size;
        QByteArray head = range ? QByteArray("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes ") +
                                      QByteArray::number(c.next) + '-' + QByteArray::number(c.end - 1) + '/' + size + "\r\n"
                                : QByteArray("HTTP/1.1 200 OK\r\n");
        head += "Accept-Ranges: bytes\r\nContent-Length: " + QByteArray::number(c.end - c.next) +
                "\r\nConnection: close\r\n\r\n";
        c.responded = true;
        c.socket->write(head);
        // An empty interval skips the copy loop, and the end of step then closes the connection.
        // The lengths above were already written for the full range, as HEAD requires.
        if (c.headOnly) c.end = c.next;
    }

    // Flushing a socket may emit bytesWritten inside this call, and Qt emits no second one for
    // what a nested call writes meanwhile: a nested call only asks this one to go round again.
    void advance(Connection& c) {
        if (c.advancing) {
            c.again = true;
            return;
        }
        c.advancing = true;
        do {
            c.again = false;
            step(c);
        } while (c.again);
        c.advancing = false;
    }

    void step(Connection& c) {
        // A socket that is closing can still emit bytesWritten while its queue drains; it must not
        // be given more bytes.
        if (!c.parsed || !c.body || c.socket->state() != QAbstractSocket::ConnectedState) return;
        if (!c.responded) {
            respond(c);
            if (!c.responded || c.socket->state() != QAbstractSocket::ConnectedState) return;
            // In the other phases respond has already sent a complete answer without a body.
            if (c.body->phase != StreamedDownload::Phase::streaming && c.body->phase != StreamedDownload::Phase::complete) return;
        }
        const StreamedDownload& body = *c.body;
        QByteArray chunk;
        // The window is tested before each chunk, so the queue can reach just under 320 KiB. When
        // it is full the loop ends, and bytesWritten starts it again as the player reads.
        while (c.next < c.end && c.socket->bytesToWrite() < kWindow) {
            const qint64 available = body.phase == StreamedDownload::Phase::complete ? body.size : body.written;
            // All that is on disk has been sent. A failed download gets here only after its
            // written bytes went out; one still streaming leaves the loop and waits for pump.
            if (c.next >= available) {
                // Cut short: the player reads fewer bytes than announced, an error and never an end.
                if (body.phase == StreamedDownload::Phase::failed) {
                    c.socket->abort();
                    return;
                }
                break;
            }
            // With 100000 bytes written, next at 65536 and end at 200000, the limits are 65536,
            // 34464 and 134464, so 34464 bytes are read.
            const qint64 n = std::min({kChunk, available - c.next, c.end - c.next});
            chunk.resize(n);
            // pread takes its own offset and moves no shared file position, so several connections
            // can read one descriptor at different places.
            const ssize_t got = ::pread(body.fd, chunk.data(), static_cast<std::size_t>(n), c.next);
            // The length is already announced, so a read that yields nothing can only end in a cut
            // connection. A short read is fine: next moves by what was got.
            if (got <= 0) {
                c.socket->abort();
                return;
            }
            c.socket->write(chunk.constData(), got);
            c.next += got;
            served += got;
        }
        // Sent now, not on the next turn of the event loop: the player waits for these bytes.
        c.socket->flush();
        if (c.next >= c.end) c.socket->disconnectFromHost();
    }

    void pump() {
        // Advancing a socket may drop it and change the map, so the loop runs over a copy of the
        // keys. advanceSocket looks each one up again and passes over those already gone.
        std::vector<QTcpSocket*> sockets;
        sockets.reserve(connections.size());
        for (const auto& [socket, c] : connections) sockets.push_back(socket);
        for (QTcpSocket* socket : sockets) advanceSocket(socket);
    }

    // Nothing is published: no socket stays open, none listens.
    void close() {
        // The map is emptied first, so that a handler running during the aborts finds no
        // connection to work on.
        auto open = std::exchange(connections, {});
        for (auto& [socket, c] : open) {
            QObject::disconnect(socket, nullptr, socket, nullptr);
            socket->abort();
            socket->deleteLater();
        }
        server->close();
    }

    ~State() { close(); }
};

CacheStreamServer::CacheStreamServer() : _state(std::make_shared<State>()) {
    // A raw pointer, because the state owns the server that holds this handler: a shared one would
    // keep the state alive through itself.
    State* state = _state.get();
    QObject::connect(state->server.get(), &QTcpServer::newConnection, state->server.get(), [state] { state->accept(); });
    // Port 0 lets the system pick a free port.
    state->server->listen(QHostAddress::LocalHost, 0);
}

CacheStreamServer::~CacheStreamServer() = default;

bool CacheStreamServer::listening() const { return _state->server->isListening(); }

std::optional<PlayableSource> CacheStreamServer::publish(std::shared_ptr<StreamedDownload> download) {
    if (!download) return std::nullopt;
    // Releasing the last lease stops the listening, so a later publish starts it again, possibly
    // on another port.
    if (!listening()) _state->server->listen(QHostAddress::LocalHost, 0);
    if (!listening()) return std::nullopt;
    // Other programs on the machine can reach loopback too: a path nobody can guess.
    const QString token = QStringLiteral("%1%2")
                              .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
                              .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    // Each number is padded to 16 hex digits, so the key always has 32 characters.
    const std::string key = token.toStdString();
    _state->published.emplace(key, std::move(download));
    const std::weak_ptr<State> state = _state;
    // A shared_ptr made with a deleter runs it when its last copy goes, even though it points to
    // null. The weak reference lets a lease outlive the server. Releasing the last published
    // download also aborts the connections still open.
    std::shared_ptr<const void> lease(nullptr, [state, key](const void*) {
        const auto held = state.lock();
        if (!held) return;
        held->published.erase(key);
        if (held->published.empty()) held->close();
    });
    return PlayableSource{"http://127.0.0.1:" + std::to_string(_state->server->serverPort()) + "/" + key, std::move(lease)};
}

void CacheStreamServer::pump() { _state->pump(); }

qint64 CacheStreamServer::bytesServed() const { return _state->served; }

}  // namespace kinlo
