#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractItemModel>
#include <QString>
#include <vector>

#include "kinlo_components/common_widgets/ui/row_list_model.h"
#include "kinlo_components/navigation/ui/navigator.h"
#include "kinlo_components/features/dashboard/presentation/dashboard_tiles.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// Provides the movement health dashboard's tiles, following the host's `dashboardItems`, and opens
// a tile's page.
class HealthDashboardPageModel : public kinlo::PageModel {
    Q_OBJECT
    QML_ELEMENT
    // Roles `key`, `icon`, `title`, `subtitle`, in the order the tiles are shown.
    Q_PROPERTY(QAbstractItemModel* tiles READ tiles CONSTANT)

public:
    explicit HealthDashboardPageModel(QObject* parent = nullptr);

    QAbstractItemModel* tiles() { return &_tileRows; }

    // Pushes the page of the tile named `key`; an unknown or hidden key does nothing.
    Q_INVOKABLE void open(const QString& key);

protected:
    void start() override;

private:
    void setTiles(std::vector<DashboardTile> tiles);

    std::vector<DashboardTile> _tiles;
    RowListModel<DashboardTile> _tileRows;
    Subscription _dashboardItems;
};

}  // namespace kinlo
