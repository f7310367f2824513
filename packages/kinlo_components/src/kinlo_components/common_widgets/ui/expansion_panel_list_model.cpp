#include "kinlo_components/common_widgets/ui/expansion_panel_list_model.h"

#include <optional>

namespace kinlo {

ExpansionPanelListModel::ExpansionPanelListModel(QObject* parent) : QAbstractListModel(parent) {}

std::vector<ExpansionPanelListModel::Row> ExpansionPanelListModel::rows() const {
    std::vector<Row> out;
    out.reserve(_state.panels().size());
    for (std::size_t i = 0; i < _state.panels().size(); ++i) {
        const ExpansionPanelInfo& panel = _state.panels()[i];
        out.push_back({panel.value, panel.canTapOnHeader, _state.isOpen(i), _state.hasGapBefore(i), _state.hasGapAfter(i)});
    }
    return out;
}

template <class Change>
void ExpansionPanelListModel::update(Change&& change) {
    const std::vector<Row> before = rows();
    const std::optional<int> openBefore = _state.openValue();
    change();
    const std::vector<Row> after = rows();
    for (std::size_t i = 0; i < after.size() && i < before.size(); ++i) {
        QList<int> roles;
        if (before[i].value != after[i].value) roles.append(ValueRole);
        if (before[i].canTapOnHeader != after[i].canTapOnHeader) roles.append(CanTapOnHeaderRole);
        if (before[i].isOpen != after[i].isOpen) roles.append(IsOpenRole);
        if (before[i].gapBefore != after[i].gapBefore) roles.append(GapBeforeRole);
        if (before[i].gapAfter != after[i].gapAfter) roles.append(GapAfterRole);
        if (roles.isEmpty()) continue;
        const QModelIndex changed = index(static_cast<int>(i));
        emit dataChanged(changed, changed, roles);
    }
    if (openBefore != _state.openValue()) emit openPanelChanged();
}

void ExpansionPanelListModel::setPanels(std::vector<ExpansionPanelInfo> panels) {
    QList<bool> tappable;
    for (const ExpansionPanelInfo& panel : panels) tappable.append(panel.canTapOnHeader);
    const QList<int> valuesBefore = values();
    const bool flagsChanged = tappable != _tappable;
    _tappable = std::move(tappable);
    applyPanels(std::move(panels));
    if (values() != valuesBefore) emit valuesChanged();
    if (flagsChanged) emit tappableHeadersChanged();
}

void ExpansionPanelListModel::applyPanels(std::vector<ExpansionPanelInfo> panels) {
    if (panels == _state.panels()) return;
    if (panels.size() == _state.panels().size()) {
        update([&] { _state.setPanels(std::move(panels)); });
        return;
    }
    const std::optional<int> openBefore = _state.openValue();
    beginResetModel();
    _state.setPanels(std::move(panels));
    endResetModel();
    if (openBefore != _state.openValue()) emit openPanelChanged();
}

std::vector<ExpansionPanelInfo> ExpansionPanelListModel::panelsOf(const QList<int>& values) const {
    std::vector<ExpansionPanelInfo> panels;
    panels.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) panels.push_back({values[i], i < _tappable.size() && _tappable[i]});
    return panels;
}

QList<int> ExpansionPanelListModel::values() const {
    QList<int> out;
    for (const ExpansionPanelInfo& panel : _state.panels()) out.append(panel.value);
    return out;
}

void ExpansionPanelListModel::setValues(const QList<int>& values) {
    if (values == this->values()) return;
    applyPanels(panelsOf(values));
    emit valuesChanged();
}

void ExpansionPanelListModel::setTappableHeaders(const QList<bool>& tappable) {
    if (tappable == _tappable) return;
    _tappable = tappable;
    applyPanels(panelsOf(values()));
    emit tappableHeadersChanged();
}

void ExpansionPanelListModel::setInitialOpenValue(int value) {
    update([&] { _state = ExpansionPanelListState(_state.panels(), value); });
}

void ExpansionPanelListModel::tapHeader(int index) {
    if (index < 0) return;
    std::vector<PanelExpansion> calls;
    update([&] { calls = _state.tapHeader(static_cast<std::size_t>(index)); });
    for (const PanelExpansion& call : calls) emit expansionCallback(static_cast<int>(call.index), call.isExpanded);
}

int ExpansionPanelListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_state.panels().size());
}

QVariant ExpansionPanelListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
        case ValueRole:
            return _state.panels()[row].value;
        case CanTapOnHeaderRole:
            return _state.panels()[row].canTapOnHeader;
        case IsOpenRole:
            return _state.isOpen(row);
        case GapBeforeRole:
            return _state.hasGapBefore(row);
        case GapAfterRole:
            return _state.hasGapAfter(row);
        default:
            return {};
    }
}

QHash<int, QByteArray> ExpansionPanelListModel::roleNames() const {
    return {{ValueRole, "value"},
            {CanTapOnHeaderRole, "canTapOnHeader"},
            {IsOpenRole, "isOpen"},
            {GapBeforeRole, "gapBefore"},
            {GapAfterRole, "gapAfter"}};
}

}  // namespace kinlo
