#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kinlo_components/navigation/routes.h"
#include "kinlo_runtime/scheduler.h"
#include "kinlo_runtime/task.h"

namespace kinlo {

// What a dialog or page closes with; null when it was closed without a value.
using RouteResult = nlohmann::ordered_json;

// The module's page stack. Views mirror it; covered pages stay alive underneath. Its pages come first
// and its dialogs and sheets above them, as the root view draws them in two layers: a page put in
// place while overlays are open closes them first.
class NavigationStack {
public:
    struct Entry {
        std::uint64_t id = 0;
        Route route;
        std::function<void(RouteResult)> onClosed;
    };
    enum class Change { push, pop, replace, reset };
    // Called after each change with the entry pushed, popped or put in place.
    using Observer = std::function<void(Change, const Entry&)>;

    NavigationStack() = default;
    // Routes discarded unanswered (a reset, or the stack going away with the module) end their
    // `show` in a later turn of `scheduler`, never from inside the call that discarded them.
    explicit NavigationStack(Scheduler& scheduler) : _scheduler(&scheduler) {}

    void setObserver(Observer observer) { _observer = std::move(observer); }

    // Discards every route and starts again from `root`; notifies before any discarded route's
    // `show` ends (in a later turn, given a scheduler).
    void reset(Route root);
    // A page closes the overlays above the top page first.
    void push(Route route);
    // Pushes a route that reports what it closes with (null when it is discarded or replaced).
    void push(Route route, std::function<void(RouteResult)> onClosed);
    // Pushes a dialog, sheet or page and completes with what it closes with.
    Task<RouteResult> show(Route route);
    // A page takes the place of the top page, once the overlays above it are closed; an overlay
    // takes the place of the top overlay (or goes over the top page).
    void replace(Route route);
    // Closes the top route; does nothing on the first page.
    bool pop(RouteResult result = nullptr);
    // Closes routes until the top one is named `name` (or only the first is left).
    void popUntil(const std::string& name);

    bool canGoBack() const { return _entries.size() > 1; }
    const std::vector<Entry>& entries() const { return _entries; }
    const Entry* top() const { return _entries.empty() ? nullptr : &_entries.back(); }

private:
    Entry makeEntry(Route route);
    void closeTop(RouteResult result);
    void closeOverlays();
    void notify(Change change, const Entry& entry) {
        if (_observer) _observer(change, entry);
    }

    std::vector<Entry> _entries;
    std::uint64_t _lastId = 0;
    Observer _observer;
    Scheduler* _scheduler = nullptr;
};

}  // namespace kinlo
