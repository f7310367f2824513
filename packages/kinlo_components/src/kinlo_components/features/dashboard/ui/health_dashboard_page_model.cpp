#include "kinlo_components/features/dashboard/ui/health_dashboard_page_model.h"

#include <QVariantMap>
#include <algorithm>

#include "kinlo_components/persistence/module_keys_manager.h"

namespace kinlo {

QVariantList HealthDashboardPageModel::tiles() const {
    QVariantList list;
    for (const DashboardTile& tile : _tiles) {
        list.append(QVariantMap{
            {QStringLiteral("key"), QString::fromStdString(tile.key)},
            {QStringLiteral("icon"), QString::fromStdString(tile.icon)},
            {QStringLiteral("title"), QString::fromStdString(tile.title)},
            {QStringLiteral("subtitle"), QString::fromStdString(tile.subtitle)},
        });
    }
    return list;
}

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
    emit tilesChanged();
}

}  // namespace kinlo
