#pragma once

#include <QtGlobal>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QTcpServer;

namespace kinlo {

// A download of the file cache as the players of this process read it: the bytes written so far
// to its part file, read through a descriptor of its own (the same file once it is renamed into
// place as the copy, and still readable when a failed download unlinked it).
struct StreamedDownload {
    enum class Phase {
        waiting,    // no answer from the origin yet
        streaming,  // a 200 with a length: `written` of `size` bytes are on disk
        complete,   // the copy is whole and stored
        failed,     // cut or dropped: what was not written never comes
        refused,    // the origin's answer is not a body the cache keeps: players ask the origin
    };
    Phase phase = Phase::waiting;
    int fd = -1;
    qint64 size = -1;
    qint64 written = 0;
    std::string origin;

    StreamedDownload() = default;
    StreamedDownload(const StreamedDownload&) = delete;
    StreamedDownload& operator=(const StreamedDownload&) = delete;
    ~StreamedDownload();
};

// What a player opens: a location, and what keeps it served while the player holds it.
struct PlayableSource {
    std::string uri;
    std::shared_ptr<const void> lease;
};

// A loopback HTTP/1.1 server on the UI thread that serves downloads as they arrive, with byte
// ranges; a request for bytes not yet written waits for them. It sends a body's announced length,
// so a download that fails cuts the response short and the player sees an error, never a short
// file as whole. Each published download has a path with a random token, served while its lease
// is held.
class CacheStreamServer {
public:
    CacheStreamServer();
    ~CacheStreamServer();
    CacheStreamServer(const CacheStreamServer&) = delete;
    CacheStreamServer& operator=(const CacheStreamServer&) = delete;

    bool listening() const;
    // None when the server cannot listen.
    std::optional<PlayableSource> publish(std::shared_ptr<StreamedDownload> download);
    // A download changed: waiting responses go on.
    void pump();
    // Bytes of bodies sent to players (measurements and tests).
    qint64 bytesServed() const;

    struct State;

private:
    std::shared_ptr<State> _state;
};

}  // namespace kinlo
