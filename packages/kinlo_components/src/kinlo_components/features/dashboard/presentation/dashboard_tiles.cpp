#include "kinlo_components/features/dashboard/presentation/dashboard_tiles.h"

#include <algorithm>

namespace kinlo {

const std::vector<DashboardTile>& dashboardTiles() {
    static const std::vector<DashboardTile> tiles = {
        {"assessments", "assets/icon_assessments.svg", "Assessments",
         "Assess your movement health with a short series of functional tests.", routes::assessments()},
        {"prescriptions", "assets/icon_prescriptions.svg", "Prescriptions",
         "See the best exercises for your body, based on your assessment results.", routes::prescriptions()},
        {"workout", "assets/icon_buildr.svg", "Session Builder",
         "Create a session custom-tailored to challenge you at the right level.", routes::sessionBuilder()},
        {"minis", "assets/icon_minis.svg", "Your Sessions",
         "Choose a short pre-made session to improve how you feel, fast.", routes::sessions()},
        {"health-score", "assets/icon-health-score.svg", "kinlo Health Score",
         "Check in on your movement health to see where to focus next.", routes::healthScore()},
    };
    return tiles;
}

std::vector<DashboardTile> visibleDashboardTiles(const std::vector<std::string>& dashboardItems) {
    std::vector<DashboardTile> visible;
    for (const DashboardTile& tile : dashboardTiles()) {
        if (std::ranges::find(dashboardItems, tile.key) != dashboardItems.end()) visible.push_back(tile);
    }
    return visible;
}

}  // namespace kinlo
