#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAccessible>
#include <QQuickItem>

namespace kinlo {

// Installs `factory` for the running application, once. Qt forgets every factory when its
// application is destroyed, so a module started again under a new application installs them again.
void installAccessibleFactory(QAccessible::InterfaceFactory factory);

// The base of the module's pressable controls (KinloButton): a screen reader reads it as disabled
// while it is disabled, which Qt 6.4's item node does not say by itself.
class AccessibleControl : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AccessibleControl(QQuickItem* parent = nullptr);
};

// A layer of the window that a screen reader skips while `covered` is set: a page under an open
// dialog or sheet still shows through the dim, but the reader must not wander into it. QML's
// Accessible.ignored hides only the item it is set on, never what is inside it.
class AccessibleLayer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool covered READ covered WRITE setCovered NOTIFY coveredChanged)

public:
    explicit AccessibleLayer(QQuickItem* parent = nullptr);

    bool covered() const { return _covered; }
    void setCovered(bool covered);

signals:
    void coveredChanged();

private:
    bool _covered = false;
};

}  // namespace kinlo
