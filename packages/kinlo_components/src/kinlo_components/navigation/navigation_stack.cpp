#include "kinlo_components/navigation/navigation_stack.h"

namespace kinlo {

NavigationStack::Entry NavigationStack::makeEntry(Route route) { return Entry{++_lastId, std::move(route), {}}; }

void NavigationStack::reset(Route root) {
    auto previous = std::move(_entries);
    _entries.clear();
    _entries.push_back(makeEntry(std::move(root)));
    notify(Change::reset, _entries.back());
    // Callers waiting on a discarded route often navigate once told: that comes after this reset
    // and its notification, in a later turn, never from inside it.
    std::vector<std::function<void(RouteResult)>> waiting;
    for (auto it = previous.rbegin(); it != previous.rend(); ++it)
        if (it->onClosed) waiting.push_back(std::move(it->onClosed));
    if (waiting.empty()) return;
    auto endWaits = [waiting = std::move(waiting)] {
        for (const auto& onClosed : waiting) onClosed(nullptr);
    };
    if (_scheduler) {
        _scheduler->post(std::move(endWaits));
    } else {
        endWaits();
    }
}

void NavigationStack::push(Route route) { push(std::move(route), {}); }

void NavigationStack::push(Route route, std::function<void(RouteResult)> onClosed) {
    if (!route.isOverlay()) closeOverlays();
    _entries.push_back(makeEntry(std::move(route)));
    _entries.back().onClosed = std::move(onClosed);
    notify(Change::push, _entries.back());
}

Task<RouteResult> NavigationStack::show(Route route) {
    Callback<RouteResult>::Start start = [this, &route](auto resolve, auto) {
        push(std::move(route), [resolve](RouteResult result) { resolve(std::move(result)); });
    };
    Callback<RouteResult> closed = _scheduler ? Callback<RouteResult>(*_scheduler, std::move(start))
                                              : Callback<RouteResult>(std::move(start));
    co_return co_await closed;
}

void NavigationStack::replace(Route route) {
    if (route.isOverlay()) {
        if (!_entries.empty() && _entries.back().route.isOverlay()) closeTop(nullptr);
        push(std::move(route));
        return;
    }
    closeOverlays();
    if (_entries.empty()) {
        push(std::move(route));
        return;
    }
    Entry old = std::move(_entries.back());
    _entries.back() = makeEntry(std::move(route));
    notify(Change::replace, _entries.back());
    if (old.onClosed) old.onClosed(nullptr);
}

void NavigationStack::closeTop(RouteResult result) {
    Entry closed = std::move(_entries.back());
    _entries.pop_back();
    notify(Change::pop, closed);
    if (closed.onClosed) closed.onClosed(std::move(result));
}

void NavigationStack::closeOverlays() {
    while (_entries.size() > 1 && _entries.back().route.isOverlay()) closeTop(nullptr);
}

bool NavigationStack::pop(RouteResult result) {
    if (!canGoBack()) return false;
    closeTop(std::move(result));
    return true;
}

void NavigationStack::popUntil(const std::string& name) {
    while (canGoBack() && _entries.back().route.name != name) closeTop(nullptr);
}

}  // namespace kinlo
