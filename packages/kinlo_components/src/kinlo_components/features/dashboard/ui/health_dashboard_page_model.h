#pragma once

#include <QtQml/qqmlregistration.h>

#include <QString>
#include <QVariantList>
#include <vector>

#include "kinlo_components/navigation/ui/navigator.h"
#include "kinlo_components/features/dashboard/presentation/dashboard_tiles.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// Provides the movement health dashboard's tiles, following the host's `dashboardItems`, and opens
// a tile's page.
class HealthDashboardPageModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    // Each entry: {key, icon, title, subtitle}, in the order they are shown.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY tilesChanged)

public:
    using PageModel::PageModel;

    QVariantList tiles() const;

    // Pushes the page of the tile named `key`; an unknown or hidden key does nothing.
    Q_INVOKABLE void open(const QString& key);

signals:
    void tilesChanged();

protected:
    void start() override;

private:
    void setTiles(std::vector<DashboardTile> tiles);

    std::vector<DashboardTile> _tiles;
    Subscription _dashboardItems;
};

}  // namespace kinlo
