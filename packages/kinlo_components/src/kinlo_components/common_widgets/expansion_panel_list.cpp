/*
 * Decides which panel of a radio-style list is open and where the gaps around it go. The single
 * open value is the shared state: a header tap rewrites it and reports the resulting changes, and
 * the layout is computed afresh from it on each call. An open value that matches no panel leaves
 * them all closed.
 */
#include "kinlo_components/common_widgets/expansion_panel_list.h"

namespace kinlo {

ExpansionPanelListState::ExpansionPanelListState(std::vector<ExpansionPanelInfo> panels,
                                                 std::optional<int> initialOpenValue)
    : _panels(std::move(panels)), _openValue(initialOpenValue) {}

bool ExpansionPanelListState::isOpen(std::size_t index) const {
    return index < _panels.size() && _openValue && *_openValue == _panels[index].value;
}

std::vector<PanelExpansion> ExpansionPanelListState::tapHeader(std::size_t index) {
    if (index >= _panels.size() || !_panels[index].canTapOnHeader) return {};
    const bool wasOpen = isOpen(index);
    std::vector<PanelExpansion> calls;
    for (std::size_t j = 0; j < _panels.size(); ++j) {
        // Collected before _openValue changes, because isOpen reads it. With panel 0 open, a tap
        // on panel 2 returns {0, false} and then {2, true}.
        if (j != index && isOpen(j)) calls.push_back({j, false});
    }
    if (wasOpen) {
        _openValue.reset();
    } else {
        _openValue = _panels[index].value;
    }
    calls.push_back({index, !wasOpen});
    return calls;
}

bool ExpansionPanelListState::hasGapBefore(std::size_t index) const {
    // An open panel just above, which has the same value, already puts a gap between the two; a
    // second one would repeat its key.
    return isOpen(index) && index != 0 && !isOpen(index - 1);
}

bool ExpansionPanelListState::hasGapAfter(std::size_t index) const {
    return isOpen(index) && index + 1 != _panels.size();
}

std::vector<PanelListEntry> ExpansionPanelListState::layout() const {
    std::vector<PanelListEntry> entries;
    for (std::size_t i = 0; i < _panels.size(); ++i) {
        // With three panels and panel 1 open, the keys run 0, 1 (gap), 2, 3 (gap), 4. With none
        // open they are 0, 2, 4, so a panel's key does not shift when gaps come and go.
        const int key = static_cast<int>(2 * i);
        if (hasGapBefore(i)) entries.push_back({PanelListEntry::Kind::gap, key - 1, i});
        entries.push_back({PanelListEntry::Kind::panel, key, i});
        if (hasGapAfter(i)) entries.push_back({PanelListEntry::Kind::gap, key + 1, i});
    }
    return entries;
}

}  // namespace kinlo
