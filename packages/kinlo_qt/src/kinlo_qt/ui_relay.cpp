#include "kinlo_qt/ui_relay.h"

#include <QMetaObject>
#include <QObject>

namespace kinlo {

UiRelay::UiRelay() : _context(new QObject) {}

std::shared_ptr<UiRelay> UiRelay::create() { return std::shared_ptr<UiRelay>(new UiRelay); }

UiRelay::~UiRelay() { close(); }

void UiRelay::post(std::function<void()> work) {
    const std::lock_guard lock(_mutex);
    if (_closed) return;
    // The context lives until close(), under the same lock: it exists while the event is posted.
    QMetaObject::invokeMethod(
        _context,
        [weak = weak_from_this(), work = std::move(work)] {
            const auto self = weak.lock();
            if (!self || self->closed()) return;
            work();
        },
        Qt::QueuedConnection);
}

void UiRelay::close() {
    QObject* context = nullptr;
    {
        const std::lock_guard lock(_mutex);
        if (_closed) return;
        _closed = true;
        context = _context;
        _context = nullptr;
    }
    // Later: close may run inside one of the context's own events. Its queued events go with it.
    context->deleteLater();
}

bool UiRelay::closed() const {
    const std::lock_guard lock(_mutex);
    return _closed;
}

}  // namespace kinlo
