#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kinlo {

// The open/closed state of one expanding tile, shared by the tile and whoever drives it.
class ExpandedTileController {
public:
    using Listener = std::function<void()>;
    using ListenerId = std::uint64_t;

    explicit ExpandedTileController(bool expanded = false) : _expanded(expanded) {}
    ExpandedTileController(const ExpandedTileController&) = delete;
    ExpandedTileController& operator=(const ExpandedTileController&) = delete;

    bool expanded() const { return _expanded; }
    // Notifies even when the value does not change, as a tile rebuilds on every notification.
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!_expanded); }
    void collapse() { setExpanded(false); }

    ListenerId addListener(Listener listener);
    // Removing an unknown id does nothing; a listener may remove itself or others while notified.
    void removeListener(ListenerId id);

private:
    void notify();

    bool _expanded;
    ListenerId _nextId = 1;
    std::vector<std::pair<ListenerId, Listener>> _listeners;
};

// One controller per tile of a list and the record of open tiles that keeps at most `maxOpened` open.
class ExpandedTileListState {
public:
    ExpandedTileListState(std::size_t itemCount, std::size_t maxOpened);

    std::size_t itemCount() const { return _controllers.size(); }
    std::size_t maxOpened() const { return _maxOpened; }
    // Throws std::out_of_range for an index past the end.
    const std::shared_ptr<ExpandedTileController>& controller(std::size_t index) const;
    bool isExpanded(std::size_t index) const { return controller(index)->expanded(); }
    // Open tiles in the order they were recorded, oldest first.
    const std::vector<std::size_t>& openRecord() const { return _openRecord; }

    // The list's tap handler; runs after tile `index` has toggled its controller.
    void onTileToggled(std::size_t index);
    // A tap on an enabled tile's header: the tile toggles, then the list's handler runs.
    void tap(std::size_t index);

private:
    std::size_t _maxOpened;
    std::vector<std::shared_ptr<ExpandedTileController>> _controllers;
    std::vector<std::size_t> _openRecord;
};

}  // namespace kinlo
