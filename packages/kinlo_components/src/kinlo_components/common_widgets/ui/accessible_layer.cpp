#include "kinlo_components/common_widgets/ui/accessible_layer.h"

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

#include <QAccessible>
#include <mutex>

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

QAccessibleInterface* layerFactory(const QString& className, QObject* object) {
    if (className != QLatin1String(AccessibleLayer::staticMetaObject.className())) return nullptr;
    auto* layer = qobject_cast<AccessibleLayer*>(object);
    return layer != nullptr ? new AccessibleLayerNode(layer) : nullptr;
}

}  // namespace

AccessibleLayer::AccessibleLayer(QQuickItem* parent) : QQuickItem(parent) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&layerFactory); });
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
