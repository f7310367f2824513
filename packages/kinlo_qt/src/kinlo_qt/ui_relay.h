#pragma once

#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace kinlo {

// Carries work from other threads (GStreamer's streaming threads) to the UI thread, in order, until
// closed. Posting after close, or while close runs, does nothing, and nothing posted runs after close:
// a pipeline being torn down may still call in while its owner is gone.
class UiRelay : public std::enable_shared_from_this<UiRelay> {
public:
    // On the UI thread.
    static std::shared_ptr<UiRelay> create();
    ~UiRelay();
    UiRelay(const UiRelay&) = delete;
    UiRelay& operator=(const UiRelay&) = delete;

    // Any thread.
    void post(std::function<void()> work);
    // UI thread.
    void close();
    bool closed() const;

private:
    UiRelay();
    mutable std::mutex _mutex;
    QObject* _context;
    bool _closed = false;
};

}  // namespace kinlo
