#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "kinlo_components/common_widgets/expansion_panel_list.h"

namespace kinlo {

// The panels of a KinloExpansionPanelList as a list model: one row per panel, whose roles say whether
// it is open and which gaps surround it; a tap on a header goes through tapHeader. A model of a
// control can derive from it and add roles from FirstExtraRole on.
class ExpansionPanelListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The panels' values, in order, and whether each one's header reacts to taps (false when missing).
    Q_PROPERTY(QList<int> values READ values WRITE setValues NOTIFY valuesChanged)
    Q_PROPERTY(QList<bool> tappableHeaders READ tappableHeaders WRITE setTappableHeaders NOTIFY tappableHeadersChanged)
    Q_PROPERTY(bool hasOpenPanel READ hasOpenPanel NOTIFY openPanelChanged)
    // The open panel's value; -1 when none is open.
    Q_PROPERTY(int openValue READ openValue NOTIFY openPanelChanged)

public:
    enum Role {
        ValueRole = Qt::UserRole,
        CanTapOnHeaderRole,
        IsOpenRole,
        GapBeforeRole,
        GapAfterRole,
        FirstExtraRole,
    };
    Q_ENUM(Role)

    explicit ExpansionPanelListModel(QObject* parent = nullptr);

    const ExpansionPanelListState& state() const { return _state; }
    // The open panel follows its value across new panels; a new count rebuilds the rows.
    void setPanels(std::vector<ExpansionPanelInfo> panels);

    QList<int> values() const;
    void setValues(const QList<int>& values);
    QList<bool> tappableHeaders() const { return _tappable; }
    void setTappableHeaders(const QList<bool>& tappable);
    bool hasOpenPanel() const { return _state.openValue().has_value(); }
    int openValue() const { return _state.openValue().value_or(-1); }

    // Opens the panel of `value` without callbacks (the list's initially open panel).
    Q_INVOKABLE void setInitialOpenValue(int value);
    // A tap on panel `index`'s header: the rows change first, then expansionCallback reports each
    // change in order (the panels that close, then the tapped one).
    Q_INVOKABLE void tapHeader(int index);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void valuesChanged();
    void tappableHeadersChanged();
    void openPanelChanged();
    void expansionCallback(int index, bool isExpanded);

private:
    struct Row {
        int value = 0;
        bool canTapOnHeader = false;
        bool isOpen = false;
        bool gapBefore = false;
        bool gapAfter = false;
    };
    std::vector<Row> rows() const;
    // Applies `change`, which keeps the number of panels, and reports the rows and roles it changed.
    template <class Change>
    void update(Change&& change);
    // Tells views what changed, not the properties' bindings.
    void applyPanels(std::vector<ExpansionPanelInfo> panels);
    std::vector<ExpansionPanelInfo> panelsOf(const QList<int>& values) const;

    ExpansionPanelListState _state;
    // As set from QML: it may arrive before the values it goes with.
    QList<bool> _tappable;
};

}  // namespace kinlo
