#pragma once

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <optional>

#include "kinlo_components/navigation/navigation_stack.h"
#include "kinlo_runtime/state/container.h"

class QQmlEngine;
class QJSEngine;

namespace kinlo {

// A route argument that is not an id or a text (a record), as QML carries it to a page model.
struct RouteArgument {
    Q_GADGET

public:
    RouteValue value;
};

// A record carried by a QML property (a route argument or a page model's output); nullopt for
// anything else.
template <class T>
std::optional<T> recordArgument(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<RouteArgument>()) return std::nullopt;
    if (const T* record = value.value<RouteArgument>().value.get<T>()) return *record;
    return std::nullopt;
}

template <class T>
QVariant recordVariant(const T& record) {
    return QVariant::fromValue(RouteArgument{RouteValue(record)});
}

// The page stack as QML sees it (the singleton `Navigator`), and the handle page models use to
// reach the module's state container. The root view mirrors its signals in a StackView.
class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY stackChanged)

public:
    // The root view's layers.
    enum class Layer { Page, Dialog, Sheet };
    Q_ENUM(Layer)

    Navigator(Container& container, NavigationStack& stack, QObject* parent = nullptr);
    // The navigator provided to `engine` (see engine_services.h); QML never constructs one.
    static Navigator* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    Container& container() const { return *_container; }
    NavigationStack& stack() const { return *_stack; }

    bool canGoBack() const { return _stack->canGoBack(); }

    // Routes by name with their arguments, for views; an unknown name does nothing.
    Q_INVOKABLE void push(const QString& routeName, const QVariantMap& arguments = {});
    Q_INVOKABLE void replace(const QString& routeName, const QVariantMap& arguments = {});
    // Opens a dialog or sheet route and calls `onClosed(result)` with what it is popped with.
    Q_INVOKABLE void show(const QString& routeName, const QVariantMap& arguments = {},
                          const QJSValue& onClosed = QJSValue());
    Q_INVOKABLE void pop();
    // Closes the top route with a value (a dialog's answer).
    Q_INVOKABLE void popWith(const QVariant& result);
    Q_INVOKABLE void popUntil(const QString& routeName);
    // Closes the page, or leaves the module when it is the first page.
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void exitSdk();
    // Re-announces the current stack, for a view that starts mirroring it late.
    Q_INVOKABLE void replay();

    void push(const Route& route) { _stack->push(route); }
    void replace(const Route& route) { _stack->replace(route); }
    Task<RouteResult> show(const Route& route) { return _stack->show(route); }

    // The view file of a page; pages that are not part of this build show the error screen.
    static QUrl pageUrl(const std::string& page);
    static QVariantMap routeProperties(const NavigationStack::Entry& entry);
    static QVariant toQVariant(const RouteValue& value);
    static RouteValue fromQVariant(const QVariant& value);
    static RouteResult toRouteResult(const QVariant& value);
    static QVariant resultToQVariant(const RouteResult& result);

signals:
    void stackChanged();
    void pushed(const QUrl& page, const QVariantMap& properties, kinlo::Navigator::Layer layer);
    void popped(kinlo::Navigator::Layer layer);
    void replaced(const QUrl& page, const QVariantMap& properties);
    void resetTo(const QUrl& page, const QVariantMap& properties);

private:
    std::optional<Route> routeFromQml(const QString& routeName, const QVariantMap& arguments) const;

    Container* _container;
    NavigationStack* _stack;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Base of every page model. It finds the module's navigator through its QML engine and starts once
// QML has set all of its properties (the route's arguments among them), so a keyed page never
// starts without its key. Safe while only partly set up: without a navigator it does nothing.
class PageModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)

public:
    using QObject::QObject;

    void classBegin() override {}
    void componentComplete() override;

protected:
    // Called once, when the navigator is known and the properties are set.
    virtual void start() {}
    Navigator* navigator() const { return _navigator; }
    Container& container() const { return _navigator->container(); }

private:
    Navigator* _navigator = nullptr;
};

}  // namespace kinlo

Q_DECLARE_METATYPE(kinlo::RouteArgument)
