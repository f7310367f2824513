#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kinlo_components/features/dashboard/presentation/dashboard_tiles.h"
#include "kinlo_components/persistence/models/module_keys.h"

namespace kinlo {
namespace {

std::vector<std::string> titlesOf(const std::vector<DashboardTile>& tiles) {
    std::vector<std::string> titles;
    for (const DashboardTile& tile : tiles) titles.push_back(tile.title);
    return titles;
}

struct VisibleTilesCase {
    std::string name;
    std::vector<std::string> dashboardItems;
    std::vector<std::string> titles;
};

class VisibleDashboardTiles : public ::testing::TestWithParam<VisibleTilesCase> {};

TEST_P(VisibleDashboardTiles, FollowTheDashboardOrderNotTheItems) {
    const VisibleTilesCase& c = GetParam();
    EXPECT_EQ(titlesOf(visibleDashboardTiles(c.dashboardItems)), c.titles);
}

INSTANTIATE_TEST_SUITE_P(
    Items, VisibleDashboardTiles,
    ::testing::Values(
        VisibleTilesCase{"DefaultItemsShowAllFive", defaultDashboardItems(),
                         {"Assessments", "Prescriptions", "Session Builder", "Your Sessions", "kinlo Health Score"}},
        VisibleTilesCase{"ReversedItemsKeepTheFixedOrder", {"health-score", "assessments"},
                         {"Assessments", "kinlo Health Score"}},
        VisibleTilesCase{"EmptyShowsNone", {}, {}},
        VisibleTilesCase{"UnknownKeysAreIgnored", {"directory", "minis", "Workout", ""}, {"Your Sessions"}},
        VisibleTilesCase{"RepetitionsShowOneTile", {"workout", "prescriptions", "workout", "prescriptions"},
                         {"Prescriptions", "Session Builder"}},
        VisibleTilesCase{"KeysAreCaseSensitive", {"Assessments", "HEALTH-SCORE", "health_score"}, {}}),
    [](const auto& info) { return info.param.name; });

struct TileCase {
    std::string key;
    std::string icon;
    std::string title;
    std::string subtitle;
    std::string routeName;
};

class DashboardTileTable : public ::testing::TestWithParam<TileCase> {};

TEST_P(DashboardTileTable, TileOpensItsPage) {
    const TileCase& c = GetParam();
    const std::vector<DashboardTile> tiles = visibleDashboardTiles({c.key});
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].key, c.key);
    EXPECT_EQ(tiles[0].icon, c.icon);
    EXPECT_EQ(tiles[0].title, c.title);
    EXPECT_EQ(tiles[0].subtitle, c.subtitle);
    EXPECT_EQ(tiles[0].route.name, c.routeName);
    EXPECT_FALSE(tiles[0].route.isOverlay());
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, DashboardTileTable,
    ::testing::Values(
        TileCase{"assessments", "assets/icon_assessments.svg", "Assessments",
                 "Assess your movement health with a short series of functional tests.", "assessments"},
        TileCase{"prescriptions", "assets/icon_prescriptions.svg", "Prescriptions",
                 "See the best exercises for your body, based on your assessment results.", "prescriptions"},
        TileCase{"workout", "assets/icon_buildr.svg", "Session Builder",
                 "Create a session custom-tailored to challenge you at the right level.", "workout"},
        TileCase{"minis", "assets/icon_minis.svg", "Your Sessions",
                 "Choose a short pre-made session to improve how you feel, fast.", "minis"},
        TileCase{"health-score", "assets/icon-health-score.svg", "kinlo Health Score",
                 "Check in on your movement health to see where to focus next.", "health-score"}),
    [](const auto& info) {
        std::string name = info.param.key;
        for (char& ch : name) {
            if (ch == '-') ch = '_';
        }
        return name;
    });

}  // namespace
}  // namespace kinlo
