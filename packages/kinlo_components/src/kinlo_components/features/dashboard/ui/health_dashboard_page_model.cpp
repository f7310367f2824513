#include "kinlo_components/features/dashboard/ui/health_dashboard_page_model.h"

#include <algorithm>

#include "kinlo_components/persistence/module_keys_manager.h"

namespace kinlo {

namespace {

template <std::string DashboardTile::*field>
QVariant text(const DashboardTile& tile) {
    return QString::fromStdString(tile.*field);
}

}  // namespace

HealthDashboardPageModel::HealthDashboardPageModel(QObject* parent)
    : PageModel(parent),
      _tileRows({{"key", text<&DashboardTile::key>},
                 {"icon", text<&DashboardTile::icon>},
                 {"title", text<&DashboardTile::title>},
                 {"subtitle", text<&DashboardTile::subtitle>}}) {}

void HealthDashboardPageModel::open(const QString& key) {
    if (navigator() == nullptr) return;
    const std::string name = key.toStdString();
    const auto tile = std::ranges::find(_tiles, name, &DashboardTile::key);
    if (tile != _tiles.end()) navigator()->push(tile->route);
}

void HealthDashboardPageModel::start() {
    // Only the items matter here: other configuration changes leave the tiles alone.
    auto selectItems = [](const ModuleKeys& keys) { return keys.dashboardItems; };
    _dashboardItems = container().listenSelected(
        moduleKeys(), selectItems, [this](const std::vector<std::string>& items) { setTiles(visibleDashboardTiles(items)); });
    setTiles(visibleDashboardTiles(container().read(moduleKeys()).dashboardItems));
}

void HealthDashboardPageModel::setTiles(std::vector<DashboardTile> tiles) {
    if (tiles == _tiles) return;
    _tiles = std::move(tiles);
    _tileRows.setRows(_tiles);
}

}  // namespace kinlo
