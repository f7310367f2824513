#include "kinlo_components/features/health_score/ui/health_score_page_model.h"

#include <QVariantMap>

#include "kinlo_components/features/health_score/presentation/health_score_screen_controller.h"

namespace kinlo {

QColor HealthScorePageModel::statusColor(const std::string& status) {
    if (status == "RED") return QColor(0xF0, 0x54, 0x49);
    if (status == "GREEN") return QColor(0x38, 0xBF, 0xA7);
    if (status == "YELLOW") return QColor(0xF1, 0xE6, 0x43);
    return QColor(Qt::black);
}

QVariantList HealthScorePageModel::flags() const {
    QVariantList list;
    for (const UserBodyFlag& flag : _content.userBodyFlags) {
        list.append(QVariantMap{
            {QStringLiteral("label"), QString::fromStdString(flag.label)},
            {QStringLiteral("statusColor"), statusColor(flag.status)},
        });
    }
    return list;
}

void HealthScorePageModel::toggleSeeAll() {
    if (navigator() == nullptr || _state != QLatin1String("data")) return;
    setSeeAll(!_seeAll);
    container().read(healthScoreControllerProvider.notifier()).setList(_seeAll);
}

void HealthScorePageModel::start() {
    // The subscription keeps the controller for as long as the page lives.
    _controller = container().listen<AsyncValue<HealthScoreState>>(
        healthScoreControllerProvider.handle(),
        [this](const AsyncValue<HealthScoreState>& value) { show(value); }, true);
}

void HealthScorePageModel::show(const AsyncValue<HealthScoreState>& value) {
    const QString next = value.when([](const HealthScoreState&) { return QStringLiteral("data"); },
                                    [](std::exception_ptr) { return QStringLiteral("error"); },
                                    [] { return QStringLiteral("loading"); });
    // A new content view starts collapsed, as the controller's list does after a reload.
    if (next != QLatin1String("data")) setSeeAll(false);
    if (next == QLatin1String("data") && !(value.value() == _content)) {
        _content = value.value();
        emit contentChanged();
    }
    if (next != _state) {
        _state = next;
        emit stateChanged();
    }
}

void HealthScorePageModel::setSeeAll(bool seeAll) {
    if (seeAll == _seeAll) return;
    _seeAll = seeAll;
    emit seeAllChanged();
}

}  // namespace kinlo
