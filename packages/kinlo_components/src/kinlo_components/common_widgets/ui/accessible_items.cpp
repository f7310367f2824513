#include "kinlo_components/common_widgets/ui/accessible_items.h"

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qaccessiblequickview_p.h>
#include <QtQuick/private/qquickitem_p.h>

#include <QCoreApplication>
#include <QPointer>
#include <QQuickWindow>
#include <utility>
#include <vector>

namespace kinlo {
namespace {

// The layer's node: no children and not showing while covered, the usual item node otherwise.
class AccessibleLayerNode : public QAccessibleQuickItem {
public:
    explicit AccessibleLayerNode(AccessibleLayer* layer) : QAccessibleQuickItem(layer) {}

    int childCount() const override { return covered() ? 0 : QAccessibleQuickItem::childCount(); }
    QAccessibleInterface* child(int index) const override {
        return covered() ? nullptr : QAccessibleQuickItem::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return covered() ? -1 : QAccessibleQuickItem::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        return covered() ? nullptr : QAccessibleQuickItem::childAt(x, y);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (covered()) state.invisible = true;
        return state;
    }
    QAccessible::Role role() const override { return QAccessible::Pane; }

private:
    bool covered() const { return static_cast<const AccessibleLayer*>(object())->covered(); }
};

// A control's node: disabled while its item is, with its second action beside the press.
class AccessibleControlNode : public QAccessibleQuickItem {
public:
    explicit AccessibleControlNode(AccessibleControl* control) : QAccessibleQuickItem(control) {}

    QStringList actionNames() const override {
        QStringList names = QAccessibleQuickItem::actionNames();
        const QString second = control()->secondAction();
        if (!second.isEmpty()) names.append(second);
        return names;
    }
    void doAction(const QString& actionName) override {
        const QString second = control()->secondAction();
        if (!second.isEmpty() && actionName == second) {
            if (item()->isEnabled()) emit control()->secondActionTriggered();
            return;
        }
        QAccessibleQuickItem::doAction(actionName);
    }
    QString localizedActionName(const QString& actionName) const override {
        if (actionName == control()->secondAction()) return actionName;
        return QAccessibleQuickItem::localizedActionName(actionName);
    }
    QString localizedActionDescription(const QString& actionName) const override {
        if (actionName == control()->secondAction()) return actionName;
        return QAccessibleQuickItem::localizedActionDescription(actionName);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (!item()->isEnabled()) {
            state.disabled = true;
            state.focusable = false;
        }
        return state;
    }

private:
    AccessibleControl* control() const { return static_cast<AccessibleControl*>(object()); }
};

// A timer's node: a clock whose name and value are read live; no event goes out on its own.
class AccessibleTimerNode : public QAccessibleQuickItem {
public:
    explicit AccessibleTimerNode(AccessibleTimer* timer) : QAccessibleQuickItem(timer) {}

    QAccessible::Role role() const override { return QAccessible::Clock; }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name || kind == QAccessible::Value) return timer()->text();
        return QAccessibleQuickItem::text(kind);
    }
    QVariant currentValue() const override { return timer()->seconds(); }
    QVariant minimumValue() const override { return 0; }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleQuickItem::interface_cast(type);
    }

private:
    AccessibleTimer* timer() const { return static_cast<AccessibleTimer*>(object()); }
};

// Asked with each class name of an object, most derived first: ours come before Qt Quick's
// "QQuickItem". Items a QML file marks ignored get no node, as with Qt Quick's own factory.
// Qt Quick installs its factory once per process, so under a second application it is gone: the
// window and plain items then get the nodes it would give them from here.
QAccessibleInterface* itemsFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QQuickWindow")) {
        auto* window = qobject_cast<QQuickWindow*>(object);
        return window != nullptr ? new QAccessibleQuickWindow(window) : nullptr;
    }
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr || !QQuickItemPrivate::get(item)->isAccessible) return nullptr;
    if (className == QLatin1String(AccessibleLayer::staticMetaObject.className()))
        return new AccessibleLayerNode(static_cast<AccessibleLayer*>(item));
    if (className == QLatin1String(AccessibleControl::staticMetaObject.className()))
        return new AccessibleControlNode(static_cast<AccessibleControl*>(item));
    if (className == QLatin1String(AccessibleTimer::staticMetaObject.className()))
        return new AccessibleTimerNode(static_cast<AccessibleTimer*>(item));
    if (className == QLatin1String("QQuickItem")) return new QAccessibleQuickItem(item);
    return nullptr;
}

void installFactory() { installAccessibleFactory(&itemsFactory); }

}  // namespace

void installAccessibleFactory(QAccessible::InterfaceFactory factory) {
    // Each factory with the application it was installed for; the pointer clears when that goes.
    static std::vector<std::pair<QAccessible::InterfaceFactory, QPointer<QCoreApplication>>> installed;
    QCoreApplication* application = QCoreApplication::instance();
    for (auto& [known, installedFor] : installed) {
        if (known != factory) continue;
        if (installedFor == application) return;
        installedFor = application;
        QAccessible::installFactory(factory);
        return;
    }
    installed.emplace_back(factory, application);
    QAccessible::installFactory(factory);
}

AccessibleControl::AccessibleControl(QQuickItem* parent) : QQuickItem(parent) { installFactory(); }

void AccessibleControl::setSecondAction(const QString& name) {
    if (name == _secondAction) return;
    _secondAction = name;
    emit secondActionChanged();
}

AccessibleTimer::AccessibleTimer(QQuickItem* parent) : QQuickItem(parent) {
    installFactory();
    QQuickItemPrivate::get(this)->setAccessible();
}

void AccessibleTimer::setText(const QString& text) {
    if (text == _text) return;
    _text = text;
    emit textChanged();
}

void AccessibleTimer::setSeconds(qint64 seconds) {
    if (seconds == _seconds) return;
    _seconds = seconds;
    emit secondsChanged();
}

void AccessibleTimer::announce() {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleValueChangeEvent valued(this, _seconds);
    QAccessible::updateAccessibility(&valued);
}

AccessibleLayer::AccessibleLayer(QQuickItem* parent) : QQuickItem(parent) {
    installFactory();
    // A node of its own, so that a reader reaches what is inside only through it.
    QQuickItemPrivate::get(this)->setAccessible();
}

void AccessibleLayer::setCovered(bool covered) {
    if (_covered == covered) return;
    _covered = covered;
    emit coveredChanged();
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.invisible = true;
    QAccessibleStateChangeEvent stateChange(this, changed);
    QAccessible::updateAccessibility(&stateChange);
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

}  // namespace kinlo
