#pragma once

#include <string>
#include <vector>

#include "kinlo_components/navigation/routes.h"

namespace kinlo {

// One feature tile of the movement health dashboard.
struct DashboardTile {
    std::string key;  // the host's name for it in `dashboardItems`
    std::string icon;
    std::string title;
    std::string subtitle;
    Route route;

    friend bool operator==(const DashboardTile&, const DashboardTile&) = default;
};

// Every tile the dashboard can show, in the order it shows them.
const std::vector<DashboardTile>& dashboardTiles();

// The tiles whose key is in `dashboardItems`, in the dashboard's own order: the order and
// repetitions of the items play no part and unknown keys are ignored.
std::vector<DashboardTile> visibleDashboardTiles(const std::vector<std::string>& dashboardItems);

}  // namespace kinlo
