/*
 * Checks the open and closed state behind a list of expandable tiles, without any QML. A
 * controller holds one flag and calls its listeners; a list state hands out a controller per tile
 * and keeps a record of the tiles it has opened. A tap goes to the list, which flips the tile's
 * controller and, once past its limit, closes a tile it had recorded. Results are read back
 * through the flags, the record and the listeners. The parameterised rule runs rows of taps, each
 * with the flags expected after every step.
 */
#include "kinlo_components/common_widgets/expanded_tile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kinlo {
namespace {

TEST(ExpandedTileController, EveryChangeNotifiesWithTheNewState) {
    ExpandedTileController controller;
    std::vector<bool> seen;
    // The listener reads the flag while it is being notified, so the recorded values also prove
    // that the new state is in place before listeners run.
    controller.addListener([&] { seen.push_back(controller.expanded()); });

    EXPECT_FALSE(controller.expanded());
    controller.toggle();
    controller.toggle();
    controller.setExpanded(true);
    controller.setExpanded(true);
    controller.collapse();

    // Five calls give five entries. The second setExpanded(true) notifies although the flag is
    // already true, so a listener must not take a call as proof of a change.
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, true, false}));
}

TEST(ExpandedTileController, ListenerRemovedDuringNotificationIsNotCalledAgain) {
    ExpandedTileController controller;
    int first = 0;
    int second = 0;
    // Captured by reference and filled in only after the first listener exists; by the time
    // toggle() runs it holds the second listener's id.
    ExpandedTileController::ListenerId secondId = 0;
    const auto firstId = controller.addListener([&] {
        ++first;
        controller.removeListener(secondId);
    });
    secondId = controller.addListener([&] { ++second; });

    controller.toggle();
    controller.removeListener(firstId);
    controller.toggle();

    EXPECT_EQ(first, 1);
    // The second listener was removed by the first in the very pass that would have reached it
    // next, so it must be skipped in that pass too.
    EXPECT_EQ(second, 0);
}

// A tap sequence on a list of tiles and the tiles left open after each tap.
struct TileListCase {
    std::string name;
    std::size_t itemCount;
    std::size_t maxOpened;
    std::vector<std::size_t> taps;
    std::vector<std::vector<bool>> expandedAfterEachTap;
};

class ExpandedTileListRule : public ::testing::TestWithParam<TileListCase> {};

TEST_P(ExpandedTileListRule, OpeningPastTheLimitClosesTheLastRecordedTile) {
    const TileListCase& c = GetParam();
    ExpandedTileListState list(c.itemCount, c.maxOpened);
    // The loop indexes the expected rows by step, so a case with fewer rows than taps has to stop
    // here.
    ASSERT_EQ(c.taps.size(), c.expandedAfterEachTap.size());
    for (std::size_t step = 0; step < c.taps.size(); ++step) {
        list.tap(c.taps[step]);
        std::vector<bool> expanded;
        for (std::size_t i = 0; i < c.itemCount; ++i) expanded.push_back(list.isExpanded(i));
        EXPECT_EQ(expanded, c.expandedAfterEachTap[step]) << "after tap " << step;
    }
}

// In "TwoAllowedThirdClosesMostRecent" the record holds 0 and 1 when 2 is tapped. The limit is 2,
// so the last recorded tile, 1, closes and 0 and 2 stay open; the oldest one is not the one to go.
INSTANTIATE_TEST_SUITE_P(
    Taps, ExpandedTileListRule,
    ::testing::Values(
        TileListCase{"OpenZeroThenTwoLeavesTwoThenNone", 3, 1, {0, 2, 2},
                     {{true, false, false}, {false, false, true}, {false, false, false}}},
        TileListCase{"ReopeningTheSameTile", 2, 1, {1, 1, 1}, {{false, true}, {false, false}, {false, true}}},
        TileListCase{"TwoAllowedThirdClosesMostRecent", 3, 2, {0, 1, 2},
                     {{true, false, false}, {true, true, false}, {true, false, true}}},
        TileListCase{"ClosingFreesASlot", 3, 2, {0, 1, 0, 2},
                     {{true, false, false}, {true, true, false}, {false, true, false}, {false, true, true}}}),
    [](const auto& info) { return info.param.name; });

TEST(ExpandedTileListState, EvictedTileNotifiesItsListener) {
    ExpandedTileListState list(2, 1);
    int notified = 0;
    list.controller(0)->addListener([&] { ++notified; });
    list.tap(0);
    list.tap(1);
    // Once for its own opening and once when the tap on tile 1 closes it.
    EXPECT_EQ(notified, 2);
    EXPECT_FALSE(list.isExpanded(0));
    EXPECT_EQ(list.openRecord(), (std::vector<std::size_t>{1}));
}

TEST(ExpandedTileListState, TileOpenedFromOutsideIsRecordedOnce) {
    ExpandedTileListState list(2, 1);
    // The controller is changed directly, not through tap(), and onTileToggled then tells the
    // list. Telling it twice must still leave a single entry in the record.
    list.controller(0)->setExpanded(true);
    list.onTileToggled(0);
    list.onTileToggled(0);
    EXPECT_EQ(list.openRecord(), (std::vector<std::size_t>{0}));
}

TEST(ExpandedTileListState, RejectsBadArguments) {
    EXPECT_THROW(ExpandedTileListState(3, 0), std::invalid_argument);
    ExpandedTileListState list(1, 1);
    EXPECT_THROW(list.tap(1), std::out_of_range);
    // Index 1 is one past the end of a one-tile list; the empty record shows that the refused tap
    // left nothing behind.
    EXPECT_TRUE(list.openRecord().empty());
}

}  // namespace
}  // namespace kinlo
