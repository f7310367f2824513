#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace kinlo {

// What the list needs to know of one panel to apply its tap rule.
struct ExpansionPanelInfo {
    int value = 0;
    bool canTapOnHeader = false;
    bool operator==(const ExpansionPanelInfo&) const = default;
};

// One call of the list's expansion callback: panel `index` is now open (`isExpanded`) or closed.
struct PanelExpansion {
    std::size_t index = 0;
    bool isExpanded = false;
    bool operator==(const PanelExpansion&) const = default;
};

// One element of the laid-out list, top to bottom. Keys: 2i for panel i, 2i - 1 and 2i + 1 for its gaps.
struct PanelListEntry {
    enum class Kind { panel, gap };
    Kind kind = Kind::panel;
    int key = 0;
    std::size_t panelIndex = 0;
    bool operator==(const PanelListEntry&) const = default;
};

// The radio expansion panel list: one open panel (by value) at most, its tap rule and its gaps.
class ExpansionPanelListState {
public:
    explicit ExpansionPanelListState(std::vector<ExpansionPanelInfo> panels = {},
                                     std::optional<int> initialOpenValue = std::nullopt);

    // Replaces the panels; the open value is kept, so a panel keeps its state across rebuilds.
    void setPanels(std::vector<ExpansionPanelInfo> panels) { _panels = std::move(panels); }
    const std::vector<ExpansionPanelInfo>& panels() const { return _panels; }
    std::optional<int> openValue() const { return _openValue; }
    // False for an index past the end.
    bool isOpen(std::size_t index) const;

    // A tap on panel `index`'s header. Returns the callback calls in the order they are made; empty
    // when the header does not react to taps (canTapOnHeader false) or the index is out of range.
    std::vector<PanelExpansion> tapHeader(std::size_t index);

    std::vector<PanelListEntry> layout() const;
    bool hasGapBefore(std::size_t index) const;
    bool hasGapAfter(std::size_t index) const;

private:
    std::vector<ExpansionPanelInfo> _panels;
    std::optional<int> _openValue;
};

}  // namespace kinlo
