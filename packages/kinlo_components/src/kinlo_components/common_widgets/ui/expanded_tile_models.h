#pragma once

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "kinlo_components/common_widgets/expanded_tile.h"

namespace kinlo {

// An ExpandedTileController for QML: a tile binds to `expanded` and forwards its taps here.
class QmlExpandedTileController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ExpandedTileController)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)

public:
    explicit QmlExpandedTileController(QObject* parent = nullptr);
    QmlExpandedTileController(std::shared_ptr<ExpandedTileController> controller, QObject* parent);
    ~QmlExpandedTileController() override;

    bool expanded() const { return _controller->expanded(); }
    void setExpanded(bool expanded) { _controller->setExpanded(expanded); }
    Q_INVOKABLE void toggle() { _controller->toggle(); }
    Q_INVOKABLE void collapse() { _controller->collapse(); }

signals:
    // Emitted on every notification of the controller, also when the value stays the same.
    void expandedChanged();

private:
    std::shared_ptr<ExpandedTileController> _controller;
    ExpandedTileController::ListenerId _listener;
};

// The state of an ExpandedTileList: one controller per item and the rule that keeps `maxOpened` open.
class ExpandedTileListModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int itemCount READ itemCount WRITE setItemCount NOTIFY controllersChanged)
    Q_PROPERTY(int maxOpened READ maxOpened WRITE setMaxOpened NOTIFY controllersChanged)

public:
    explicit ExpandedTileListModel(QObject* parent = nullptr);

    int itemCount() const { return static_cast<int>(_state.itemCount()); }
    int maxOpened() const { return static_cast<int>(_state.maxOpened()); }
    // A new count or limit is a new list: every tile starts collapsed again.
    void setItemCount(int count);
    void setMaxOpened(int maxOpened);

    // Null for an index out of range.
    Q_INVOKABLE kinlo::QmlExpandedTileController* controllerAt(int index) const;
    // The list's handler of a tap on tile `index`, after the tile toggled its controller.
    Q_INVOKABLE void tileToggled(int index);
    Q_INVOKABLE QList<int> openTiles() const;

signals:
    void controllersChanged();

private:
    void rebuild(std::size_t itemCount, std::size_t maxOpened);

    ExpandedTileListState _state{0, 1};
    QList<QmlExpandedTileController*> _controllers;
};

}  // namespace kinlo
