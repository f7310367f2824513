#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractItemModel>
#include <QColor>
#include <QString>

#include "kinlo_components/common_widgets/ui/async_page_model.h"
#include "kinlo_components/common_widgets/ui/row_list_model.h"
#include "kinlo_components/features/health_score/domain/user_body_flag.h"
#include "kinlo_components/features/health_score/presentation/health_score_state.h"

namespace kinlo {

// Provides the health score page: which view shows, the score and the listed body flags (roles
// `label`, `status`, `statusColor`), and the switch between the short and the full list.
class HealthScorePageModel : public kinlo::AsyncPageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int score READ score NOTIFY contentChanged)
    Q_PROPERTY(QAbstractItemModel* flags READ flags CONSTANT)
    Q_PROPERTY(int totalBodyFlags READ totalBodyFlags NOTIFY contentChanged)
    Q_PROPERTY(bool showSeeAllButton READ showSeeAllButton NOTIFY contentChanged)
    Q_PROPERTY(bool seeAll READ seeAll NOTIFY seeAllChanged)

public:
    explicit HealthScorePageModel(QObject* parent = nullptr);

    int score() const { return static_cast<int>(_content.score); }
    QAbstractItemModel* flags() { return &_flags; }
    int totalBodyFlags() const { return static_cast<int>(_content.totalBodyFlags); }
    bool showSeeAllButton() const;
    bool seeAll() const { return _seeAll; }

    // Flips `seeAll`, then shows the full or the short list to match. Does nothing without data.
    Q_INVOKABLE void toggleSeeAll();

    // The square's colour for a status: "RED", "GREEN", "YELLOW", anything else black.
    static QColor statusColor(const std::string& status);

signals:
    void contentChanged();
    void seeAllChanged();

protected:
    void start() override;

private:
    void show(const HealthScoreState& content);
    void setSeeAll(bool seeAll);

    HealthScoreState _content;
    RowListModel<UserBodyFlag> _flags;
    bool _seeAll = false;
};

}  // namespace kinlo
