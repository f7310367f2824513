/*
 * Checks the rules of a list of panels of which one value is open at a time, again without QML.
 * Each panel has a value and a flag that says whether its header can be tapped. A tap takes a
 * panel's index and returns the callback calls it causes, while the open panel is remembered by
 * value, so it survives a change of the panels' order. layout() turns that state into a sequence
 * of panels and gaps.
 */
#include "kinlo_components/common_widgets/expansion_panel_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kinlo {
namespace {

using Kind = PanelListEntry::Kind;

// Values start at 10 so that they never equal an index in these lists: panel 1 has value 11, and a
// mix-up of the two shows at once.
std::vector<ExpansionPanelInfo> tappablePanels(int count) {
    std::vector<ExpansionPanelInfo> panels;
    for (int i = 0; i < count; ++i) panels.push_back({10 + i, true});
    return panels;
}

// Taps on a list of tappable panels: the callback calls of the last tap and the open panel after it.
struct TapCase {
    std::string name;
    int panelCount;
    std::vector<std::size_t> taps;
    // Each call is a panel index and whether that panel opened; openValue below is a panel's
    // value, not its index.
    std::vector<PanelExpansion> lastCalls;
    std::optional<int> openValue;
};

class ExpansionPanelTapRule : public ::testing::TestWithParam<TapCase> {};

TEST_P(ExpansionPanelTapRule, ClosesOthersFirstThenReportsTheTappedPanel) {
    const TapCase& c = GetParam();
    ExpansionPanelListState list(tappablePanels(c.panelCount));
    std::vector<PanelExpansion> calls;
    // The result is overwritten on each tap, so only the calls of the last tap are compared; the
    // earlier taps set up the state.
    for (std::size_t tap : c.taps) calls = list.tapHeader(tap);
    EXPECT_EQ(calls, c.lastCalls);
    EXPECT_EQ(list.openValue(), c.openValue);
}

// In "SwitchFromZeroToOne" the second tap first reports {0, false} and then {1, true}, and the
// open value becomes 10 + 1 = 11. An index past the end returns no calls and leaves the open panel
// as it was.
INSTANTIATE_TEST_SUITE_P(
    Taps, ExpansionPanelTapRule,
    ::testing::Values(TapCase{"OpenFirst", 3, {0}, {{0, true}}, 10},
                      TapCase{"SwitchFromZeroToOne", 3, {0, 1}, {{0, false}, {1, true}}, 11},
                      TapCase{"CloseTheOpenOne", 3, {2, 2}, {{2, false}}, std::nullopt},
                      TapCase{"OutOfRangeDoesNothing", 2, {0, 5}, {}, 10}),
    [](const auto& info) { return info.param.name; });

TEST(ExpansionPanelListState, HeaderThatCannotBeTappedNeitherOpensNorCloses) {
    // The second argument is the value open from the start. It belongs to the panel at index 1, so
    // the taps try both to open a locked panel and to close one.
    ExpansionPanelListState list({{1, false}, {2, false}}, 2);
    EXPECT_TRUE(list.tapHeader(0).empty());
    EXPECT_TRUE(list.tapHeader(1).empty());
    EXPECT_EQ(list.openValue(), 2);
}

TEST(ExpansionPanelListState, OpenPanelFollowsItsValueWhenPanelsAreReplaced) {
    ExpansionPanelListState list(tappablePanels(3));
    list.tapHeader(1);
    list.setPanels({{11, true}, {10, true}});
    // Value 11 was opened at index 1 and now stands at index 0. Index 7 is past the end and counts
    // as closed.
    EXPECT_TRUE(list.isOpen(0));
    EXPECT_FALSE(list.isOpen(1));
    EXPECT_FALSE(list.isOpen(7));
}

// Gaps of 16 around the open panel, keyed 2i - 1 before and 2i + 1 after panel i.
struct LayoutCase {
    std::string name;
    int panelCount;
    std::optional<int> openValue;
    std::vector<PanelListEntry> entries;
};

class ExpansionPanelLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ExpansionPanelLayout, GapsSurroundOnlyTheOpenPanel) {
    const LayoutCase& c = GetParam();
    ExpansionPanelListState list(tappablePanels(c.panelCount), c.openValue);
    EXPECT_EQ(list.layout(), c.entries);
}

// An entry is a kind, a key and a panel index. With panel 1 of three open, the gaps get keys 2 * 1
// - 1 = 1 and 2 * 1 + 1 = 3, while panels take the even keys 0, 2 and 4, so keys rise down the
// list and never collide. An open panel at an end of the list gets no gap on its outer side.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ExpansionPanelLayout,
    ::testing::Values(
        LayoutCase{"NoneOpen", 2, std::nullopt, {{Kind::panel, 0, 0}, {Kind::panel, 2, 1}}},
        LayoutCase{"FirstOpenHasOnlyAGapAfter", 3, 10,
                   {{Kind::panel, 0, 0}, {Kind::gap, 1, 0}, {Kind::panel, 2, 1}, {Kind::panel, 4, 2}}},
        LayoutCase{"MiddleOpenHasBoth", 3, 11,
                   {{Kind::panel, 0, 0}, {Kind::gap, 1, 1}, {Kind::panel, 2, 1}, {Kind::gap, 3, 1},
                    {Kind::panel, 4, 2}}},
        LayoutCase{"LastOpenHasOnlyAGapBefore", 3, 12,
                   {{Kind::panel, 0, 0}, {Kind::panel, 2, 1}, {Kind::gap, 3, 2}, {Kind::panel, 4, 2}}},
        LayoutCase{"SingleOpenPanelHasNoGaps", 1, 10, {{Kind::panel, 0, 0}}}),
    [](const auto& info) { return info.param.name; });

TEST(ExpansionPanelListState, AdjacentOpenPanelsShareOneGap) {
    // Two panels with one value are open together: the second gets no gap before it.
    ExpansionPanelListState list({{5, true}, {5, true}, {6, true}}, 5);
    // The gap after panel 0 and the gap before panel 1 would both have key 1. It appears once,
    // under panel 0.
    EXPECT_EQ(list.layout(), (std::vector<PanelListEntry>{{Kind::panel, 0, 0},
                                                          {Kind::gap, 1, 0},
                                                          {Kind::panel, 2, 1},
                                                          {Kind::gap, 3, 1},
                                                          {Kind::panel, 4, 2}}));
    // Both panels with value 5 are reported closed, in index order, before the tapped one opens.
    EXPECT_EQ(list.tapHeader(2), (std::vector<PanelExpansion>{{0, false}, {1, false}, {2, true}}));
}

}  // namespace
}  // namespace kinlo
