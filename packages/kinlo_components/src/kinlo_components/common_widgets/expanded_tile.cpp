/*
 * Keeps the open state of expanding tiles, both for a single tile and for a list that caps how
 * many are open. A tap flips the tile's controller, whose listeners run at once; then the list
 * updates its record and may collapse another tile to make room. Listeners of the tapped tile
 * therefore still see the record as it was before the tap.
 */
#include "kinlo_components/common_widgets/expanded_tile.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kinlo {

void ExpandedTileController::setExpanded(bool expanded) {
    _expanded = expanded;
    notify();
}

ExpandedTileController::ListenerId ExpandedTileController::addListener(Listener listener) {
    const ListenerId id = _nextId++;
    _listeners.emplace_back(id, std::move(listener));
    return id;
}

void ExpandedTileController::removeListener(ListenerId id) {
    std::erase_if(_listeners, [id](const auto& entry) { return entry.first == id; });
}

void ExpandedTileController::notify() {
    // Snapshot the ids: a listener may add or remove listeners while we iterate.
    std::vector<ListenerId> ids;
    ids.reserve(_listeners.size());
    for (const auto& [id, listener] : _listeners) ids.push_back(id);
    for (ListenerId id : ids) {
        auto it = std::find_if(_listeners.begin(), _listeners.end(),
                               [id](const auto& entry) { return entry.first == id; });
        // A listener removed by an earlier call in this round is skipped. Ids only count up, so a
        // stale one cannot match a newer listener, and a listener added during the round waits for
        // the next notification.
        if (it == _listeners.end()) continue;
        Listener listener = it->second;  // copy: the entry may be erased by the call
        listener();
    }
}

ExpandedTileListState::ExpandedTileListState(std::size_t itemCount, std::size_t maxOpened)
    : _maxOpened(maxOpened) {
    // With a limit of 0, the first tile opened would make onTileToggled call back() on an empty
    // record, which is undefined behaviour.
    if (maxOpened == 0) throw std::invalid_argument("ExpandedTileListState: maxOpened must be at least 1");
    _controllers.reserve(itemCount);
    for (std::size_t i = 0; i < itemCount; ++i) _controllers.push_back(std::make_shared<ExpandedTileController>());
}

const std::shared_ptr<ExpandedTileController>& ExpandedTileListState::controller(std::size_t index) const {
    if (index >= _controllers.size()) {
        throw std::out_of_range("ExpandedTileListState: tile " + std::to_string(index) + " of " +
                                std::to_string(_controllers.size()));
    }
    return _controllers[index];
}

void ExpandedTileListState::onTileToggled(std::size_t index) {
    // The lookup checks the index, so a bad one throws before the record is touched.
    const bool expanded = controller(index)->expanded();
    // The record never holds a tile twice, even if its controller was also set from outside.
    std::erase(_openRecord, index);
    if (!expanded) return;
    if (_openRecord.size() >= _maxOpened) {
        // The latest opened tile gives way: with a limit of 2 and a record of {0, 1}, opening tile
        // 2 collapses tile 1 and leaves {0, 2}. The entry is popped before collapse() notifies, so
        // listeners no longer find it in the record.
        const std::size_t evicted = _openRecord.back();
        _openRecord.pop_back();
        _controllers[evicted]->collapse();
    }
    _openRecord.push_back(index);
}

void ExpandedTileListState::tap(std::size_t index) {
    controller(index)->toggle();
    onTileToggled(index);
}

}  // namespace kinlo
