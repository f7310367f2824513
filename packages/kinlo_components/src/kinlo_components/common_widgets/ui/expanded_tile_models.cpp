#include "kinlo_components/common_widgets/ui/expanded_tile_models.h"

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

}  // namespace kinlo
