#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QString>
#include <QVariantList>

#include "kinlo_components/navigation/ui/navigator.h"
#include "kinlo_components/features/health_score/presentation/health_score_state.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// Provides the health score page: which view shows (loading, data or error), the score and the
// listed body flags, and the switch between the short and the full list.
class HealthScorePageModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    // "loading", "data" or "error".
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(int score READ score NOTIFY contentChanged)
    // Each entry: {label, statusColor}, in the order they are listed.
    Q_PROPERTY(QVariantList flags READ flags NOTIFY contentChanged)
    Q_PROPERTY(int totalBodyFlags READ totalBodyFlags NOTIFY contentChanged)
    Q_PROPERTY(bool showSeeAllButton READ showSeeAllButton NOTIFY contentChanged)
    Q_PROPERTY(bool seeAll READ seeAll NOTIFY seeAllChanged)

public:
    // More flags than this and the list can be expanded.
    static constexpr int kSeeAllAbove = 4;

    using PageModel::PageModel;

    QString state() const { return _state; }
    int score() const { return static_cast<int>(_content.score); }
    QVariantList flags() const;
    int totalBodyFlags() const { return static_cast<int>(_content.totalBodyFlags); }
    bool showSeeAllButton() const { return _content.totalBodyFlags > kSeeAllAbove; }
    bool seeAll() const { return _seeAll; }

    // Flips `seeAll`, then shows the full or the short list to match. Does nothing without data.
    Q_INVOKABLE void toggleSeeAll();

    // The square's colour for a status: "RED", "GREEN", "YELLOW", anything else black.
    static QColor statusColor(const std::string& status);

signals:
    void stateChanged();
    void contentChanged();
    void seeAllChanged();

protected:
    void start() override;

private:
    void show(const AsyncValue<HealthScoreState>& value);
    void setSeeAll(bool seeAll);

    QString _state = QStringLiteral("loading");
    HealthScoreState _content;
    bool _seeAll = false;
    Subscription _controller;
};

}  // namespace kinlo
