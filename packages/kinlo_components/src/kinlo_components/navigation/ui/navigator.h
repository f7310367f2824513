#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include "kinlo_components/navigation/navigation_stack.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// The page stack as QML sees it (the singleton `Navigator`), and the handle page models use to
// reach the module's state container. The root view mirrors its signals in a StackView.
class Navigator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY stackChanged)

public:
    Navigator(Container& container, NavigationStack& stack, QObject* parent = nullptr);

    Container& container() const { return *_container; }
    NavigationStack& stack() const { return *_stack; }

    bool canGoBack() const { return _stack->canGoBack(); }

    Q_INVOKABLE void pop();
    // Closes the top route with a value (a dialog's answer).
    Q_INVOKABLE void popWith(const QVariant& result);
    Q_INVOKABLE void popUntil(const QString& routeName);
    Q_INVOKABLE void exitSdk();
    // Re-announces the current stack, for a view that starts mirroring it late.
    Q_INVOKABLE void replay();

    void push(const Route& route) { _stack->push(route); }
    void replace(const Route& route) { _stack->replace(route); }

    // The view file of a page; pages that are not part of this build show the error screen.
    static QUrl pageUrl(const std::string& page);
    static QVariantMap routeProperties(const NavigationStack::Entry& entry);

signals:
    void stackChanged();
    void pushed(const QUrl& page, const QVariantMap& properties, bool isDialog);
    void popped(bool isDialog);
    void replaced(const QUrl& page, const QVariantMap& properties);
    void resetTo(const QUrl& page, const QVariantMap& properties);

private:
    Container* _container;
    NavigationStack* _stack;
};

// Base of every page model: set `navigator` from QML (`navigator: Navigator`); the model starts
// its work once it has one, so it is safe while only partly set up.
class PageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* navigator READ navigatorObject WRITE setNavigator NOTIFY navigatorChanged)

public:
    using QObject::QObject;

    QObject* navigatorObject() const { return _navigator; }
    void setNavigator(QObject* navigator);

signals:
    void navigatorChanged();

protected:
    // Called once, when the navigator is known.
    virtual void start() {}
    Navigator* navigator() const { return _navigator; }
    Container& container() const { return _navigator->container(); }

private:
    Navigator* _navigator = nullptr;
};

}  // namespace kinlo
