#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAccessible>
#include <QQuickItem>
#include <QString>

namespace kinlo {

// Installs `factory` for the running application, once. Qt forgets every factory when its
// application is destroyed, so a module started again under a new application installs them again.
void installAccessibleFactory(QAccessible::InterfaceFactory factory);

// The base of the module's pressable controls (KinloButton): a screen reader reads it as disabled
// while it is disabled, which Qt 6.4's item node does not say by itself.
// `secondAction`, when set, names one more action a reader offers beside the press (a gesture's
// stand-in); doing it emits `secondActionTriggered`.
class AccessibleControl : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString secondAction READ secondAction WRITE setSecondAction NOTIFY secondActionChanged)

public:
    explicit AccessibleControl(QQuickItem* parent = nullptr);

    QString secondAction() const { return _secondAction; }
    void setSecondAction(const QString& name);

signals:
    void secondActionChanged();
    void secondActionTriggered();

private:
    QString _secondAction;
};

// A countdown a reader can ask for at any moment (its name and value follow `text` and `seconds`)
// but that speaks up only when told to (`announce`), not at every second.
class AccessibleTimer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(qint64 seconds READ seconds WRITE setSeconds NOTIFY secondsChanged)

public:
    explicit AccessibleTimer(QQuickItem* parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString& text);
    qint64 seconds() const { return _seconds; }
    void setSeconds(qint64 seconds);

    // Tells a reader that the time changed, so that it reads it out.
    Q_INVOKABLE void announce();

signals:
    void textChanged();
    void secondsChanged();

private:
    QString _text;
    qint64 _seconds = 0;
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
