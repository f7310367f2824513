#include "kinlo_components/common_widgets/ui/expanded_tile_models.h"

#include <QVariantMap>

namespace kinlo {

QmlExpandedTileController::QmlExpandedTileController(QObject* parent)
    : QmlExpandedTileController(std::make_shared<ExpandedTileController>(), parent) {}

QmlExpandedTileController::QmlExpandedTileController(std::shared_ptr<ExpandedTileController> controller,
                                                     QObject* parent)
    : QObject(parent), _controller(std::move(controller)) {
    _listener = _controller->addListener([this] { emit expandedChanged(); });
}

QmlExpandedTileController::~QmlExpandedTileController() { _controller->removeListener(_listener); }

ExpandedTileListModel::ExpandedTileListModel(QObject* parent) : QObject(parent) {}

void ExpandedTileListModel::setItemCount(int count) {
    const auto wanted = static_cast<std::size_t>(qMax(0, count));
    if (wanted == _state.itemCount() && !_controllers.isEmpty()) return;
    rebuild(wanted, _state.maxOpened());
}

void ExpandedTileListModel::setMaxOpened(int maxOpened) {
    // At least one tile may be open; a smaller limit is taken as one.
    const auto wanted = static_cast<std::size_t>(qMax(1, maxOpened));
    if (wanted == _state.maxOpened()) return;
    rebuild(_state.itemCount(), wanted);
}

void ExpandedTileListModel::rebuild(std::size_t itemCount, std::size_t maxOpened) {
    for (QmlExpandedTileController* controller : std::as_const(_controllers)) controller->deleteLater();
    _controllers.clear();
    _state = ExpandedTileListState(itemCount, maxOpened);
    for (std::size_t i = 0; i < itemCount; ++i) {
        _controllers.append(new QmlExpandedTileController(_state.controller(i), this));
    }
    emit controllersChanged();
}

QmlExpandedTileController* ExpandedTileListModel::controllerAt(int index) const {
    return index >= 0 && index < _controllers.size() ? _controllers[index] : nullptr;
}

void ExpandedTileListModel::tileToggled(int index) {
    if (index < 0 || index >= itemCount()) return;
    _state.onTileToggled(static_cast<std::size_t>(index));
}

QList<int> ExpandedTileListModel::openTiles() const {
    QList<int> open;
    for (std::size_t index : _state.openRecord()) open.append(static_cast<int>(index));
    return open;
}

ExpansionPanelListModel::ExpansionPanelListModel(QObject* parent) : QObject(parent) {}

QVariantList ExpansionPanelListModel::panels() const {
    QVariantList list;
    for (const ExpansionPanelInfo& panel : _state.panels()) {
        list.append(QVariantMap{{QStringLiteral("value"), panel.value},
                                {QStringLiteral("canTapOnHeader"), panel.canTapOnHeader}});
    }
    return list;
}

void ExpansionPanelListModel::setPanels(const QVariantList& panels) {
    std::vector<ExpansionPanelInfo> infos;
    infos.reserve(panels.size());
    for (const QVariant& entry : panels) {
        const QVariantMap map = entry.toMap();
        infos.push_back({map.value(QStringLiteral("value")).toInt(),
                         map.value(QStringLiteral("canTapOnHeader")).toBool()});
    }
    if (infos == _state.panels()) return;
    _state.setPanels(std::move(infos));
    emit stateChanged();
}

QList<bool> ExpansionPanelListModel::gapsBefore() const {
    QList<bool> gaps;
    for (std::size_t i = 0; i < _state.panels().size(); ++i) gaps.append(_state.hasGapBefore(i));
    return gaps;
}

QList<bool> ExpansionPanelListModel::gapsAfter() const {
    QList<bool> gaps;
    for (std::size_t i = 0; i < _state.panels().size(); ++i) gaps.append(_state.hasGapAfter(i));
    return gaps;
}

QList<bool> ExpansionPanelListModel::openPanels() const {
    QList<bool> open;
    for (std::size_t i = 0; i < _state.panels().size(); ++i) open.append(_state.isOpen(i));
    return open;
}

void ExpansionPanelListModel::setInitialOpenValue(int value) {
    _state = ExpansionPanelListState(_state.panels(), value);
    emit stateChanged();
}

void ExpansionPanelListModel::tapHeader(int index) {
    if (index < 0) return;
    const std::vector<PanelExpansion> calls = _state.tapHeader(static_cast<std::size_t>(index));
    if (calls.empty()) return;
    // The new state is in place before anyone hears of it.
    emit stateChanged();
    for (const PanelExpansion& call : calls) emit expansionCallback(static_cast<int>(call.index), call.isExpanded);
}

}  // namespace kinlo
