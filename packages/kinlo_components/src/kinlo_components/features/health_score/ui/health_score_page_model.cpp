#include "kinlo_components/features/health_score/ui/health_score_page_model.h"

#include "kinlo_components/features/health_score/presentation/health_score_screen_controller.h"

namespace kinlo {

namespace {

QString statusWord(const std::string& status) {
    if (status == "RED") return QStringLiteral("red");
    if (status == "GREEN") return QStringLiteral("green");
    if (status == "YELLOW") return QStringLiteral("yellow");
    return QStringLiteral("no status");
}

}  // namespace

HealthScorePageModel::HealthScorePageModel(QObject* parent)
    : AsyncPageModel(parent),
      _flags({{"label", [](const UserBodyFlag& f) { return QVariant(QString::fromStdString(f.label)); }},
              {"status", [](const UserBodyFlag& f) { return QVariant(statusWord(f.status)); }},
              {"statusColor", [](const UserBodyFlag& f) { return QVariant(statusColor(f.status)); }}}) {
    // A new content view starts collapsed, as the controller's list does after a reload.
    connect(this, &AsyncPageModel::stateChanged, this, [this] {
        if (state() != State::Content) setSeeAll(false);
    });
}

QColor HealthScorePageModel::statusColor(const std::string& status) {
    if (status == "RED") return QColor(0xF0, 0x54, 0x49);
    if (status == "GREEN") return QColor(0x38, 0xBF, 0xA7);
    if (status == "YELLOW") return QColor(0xF1, 0xE6, 0x43);
    return QColor(Qt::black);
}

bool HealthScorePageModel::showSeeAllButton() const {
    return _content.totalBodyFlags >= static_cast<std::int64_t>(HealthScoreController::kCollapseFrom);
}

void HealthScorePageModel::toggleSeeAll() {
    if (navigator() == nullptr || state() != State::Content) return;
    setSeeAll(!_seeAll);
    container().read(healthScoreControllerProvider.notifier()).setList(_seeAll);
}

void HealthScorePageModel::start() {
    // The subscription keeps the controller for as long as the page lives.
    follow<HealthScoreState>(healthScoreControllerProvider.handle(), [this](const HealthScoreState& content) { show(content); });
}

void HealthScorePageModel::show(const HealthScoreState& content) {
    if (content == _content) return;
    _content = content;
    _flags.setRows(_content.userBodyFlags);
    emit contentChanged();
}

void HealthScorePageModel::setSeeAll(bool seeAll) {
    if (seeAll == _seeAll) return;
    _seeAll = seeAll;
    emit seeAllChanged();
}

}  // namespace kinlo
