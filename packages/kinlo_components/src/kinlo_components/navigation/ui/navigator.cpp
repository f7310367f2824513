#include "kinlo_components/navigation/ui/navigator.h"

#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QQmlEngine>

#include "kinlo_components/navigation/ui/built_pages.h"
#include "kinlo_components/navigation/ui/engine_services.h"
#include "kinlo_components/utils/helpers.h"
#include "kinlo_runtime/startup_timeline.h"

namespace kinlo {

namespace {

Navigator::Layer layerOf(const Route& route) {
    switch (route.kind) {
        case Route::Kind::dialog:
            return Navigator::Layer::Dialog;
        case Route::Kind::sheet:
            return Navigator::Layer::Sheet;
        case Route::Kind::page:
            break;
    }
    return Navigator::Layer::Page;
}

// A dialog's answer for a QML callback: a plain value, or a list or record as its JSON text.
QJSValue toJSValue(const RouteResult& result) {
    if (result.is_boolean()) return QJSValue(result.get<bool>());
    if (result.is_number()) return QJSValue(result.get<double>());
    if (result.is_string()) return QJSValue(QString::fromStdString(result.get<std::string>()));
    if (result.is_null()) return QJSValue(QJSValue::NullValue);
    return QJSValue(QString::fromStdString(result.dump()));
}

}  // namespace

Navigator::Navigator(Container& container, NavigationStack& stack, QObject* parent)
    : QObject(parent), _container(&container), _stack(&stack) {
    _stack->setObserver([this](NavigationStack::Change change, const NavigationStack::Entry& entry) {
        switch (change) {
            case NavigationStack::Change::push:
                emit pushed(pageUrl(entry.route.page), routeProperties(entry), layerOf(entry.route));
                break;
            case NavigationStack::Change::pop:
                emit popped(layerOf(entry.route));
                break;
            case NavigationStack::Change::replace:
                emit replaced(pageUrl(entry.route.page), routeProperties(entry));
                break;
            case NavigationStack::Change::reset:
                emit resetTo(pageUrl(entry.route.page), routeProperties(entry));
                break;
        }
        emit stackChanged();
    });
}

Navigator* Navigator::create(QQmlEngine* qmlEngine, QJSEngine*) {
    Navigator* navigator = providedByEngine<Navigator>(qmlEngine);
    // The module owns its navigator; the engine must not delete it.
    if (navigator != nullptr) QJSEngine::setObjectOwnership(navigator, QJSEngine::CppOwnership);
    return navigator;
}

std::optional<Route> Navigator::routeFromQml(const QString& routeName, const QVariantMap& arguments) const {
    RouteArguments values;
    for (auto it = arguments.begin(); it != arguments.end(); ++it)
        values.emplace(it.key().toStdString(), fromQVariant(it.value()));
    return routeNamed(routeName.toStdString(), std::move(values));
}

void Navigator::push(const QString& routeName, const QVariantMap& arguments) {
    if (auto route = routeFromQml(routeName, arguments)) _stack->push(std::move(*route));
}

void Navigator::replace(const QString& routeName, const QVariantMap& arguments) {
    if (auto route = routeFromQml(routeName, arguments)) _stack->replace(std::move(*route));
}

void Navigator::show(const QString& routeName, const QVariantMap& arguments, const QJSValue& onClosed) {
    auto route = routeFromQml(routeName, arguments);
    if (!route) return;
    const std::weak_ptr<bool> alive = _alive;
    _stack->push(std::move(*route), [alive, onClosed](RouteResult result) mutable {
        if (alive.expired() || !onClosed.isCallable()) return;
        onClosed.call(QJSValueList{toJSValue(result)});
    });
}

void Navigator::pop() { _stack->pop(); }

// Through JSON text, wrapped in an array so that a bare value survives the round trip.
RouteResult Navigator::toRouteResult(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return nullptr;
    const QByteArray text = QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    const auto parsed = nlohmann::ordered_json::parse(text.constData(), nullptr, false);
    return parsed.is_array() && !parsed.empty() ? parsed.front() : RouteResult(nullptr);
}

QVariant Navigator::resultToQVariant(const RouteResult& result) {
    if (result.is_null()) return {};
    const QByteArray text = QByteArray::fromStdString(nlohmann::ordered_json::array({result}).dump());
    return QJsonDocument::fromJson(text).array().at(0).toVariant();
}

void Navigator::popWith(const QVariant& result) { _stack->pop(toRouteResult(result)); }

void Navigator::popUntil(const QString& routeName) { _stack->popUntil(routeName.toStdString()); }

void Navigator::goBack() {
    if (!_stack->pop()) exitSdk();
}

void Navigator::exitSdk() { exitSDK(*_container); }

void Navigator::replay() {
    const auto& entries = _stack->entries();
    if (entries.empty()) return;
    // The root view replays once it is made: the QML modules are imported and it is created.
    startup::mark("qml_types_and_root_view");
    emit resetTo(pageUrl(entries.front().route.page), routeProperties(entries.front()));
    startup::mark("first_page");
    for (std::size_t i = 1; i < entries.size(); ++i)
        emit pushed(pageUrl(entries[i].route.page), routeProperties(entries[i]), layerOf(entries[i].route));
}

QUrl Navigator::pageUrl(const std::string& page) {
    const QString name = builtPages().count(page) ? QString::fromStdString(page) : QStringLiteral("ErrorScreen");
    return QUrl(QStringLiteral("qrc:/qt-project.org/imports/Kinlo/%1.qml").arg(name));
}

QVariant Navigator::toQVariant(const RouteValue& value) {
    if (const auto* number = value.get<std::int64_t>()) return QVariant::fromValue<qint64>(*number);
    if (const auto* text = value.get<std::string>()) return QString::fromStdString(*text);
    if (value.empty()) return {};
    return QVariant::fromValue(RouteArgument{value});
}

RouteValue Navigator::fromQVariant(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<RouteArgument>()) return value.value<RouteArgument>().value;
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return value.toLongLong();
        case QMetaType::Double: {
            const double number = value.toDouble();
            if (number == static_cast<double>(static_cast<std::int64_t>(number))) return static_cast<std::int64_t>(number);
            return number;
        }
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::QString:
            return value.toString().toStdString();
        default:
            return {};
    }
}

QVariantMap Navigator::routeProperties(const NavigationStack::Entry& entry) {
    QVariantMap properties;
    for (const auto& [key, value] : entry.route.arguments) properties.insert(QString::fromStdString(key), toQVariant(value));
    properties.insert(QStringLiteral("objectName"), QString::fromStdString(entry.route.name));
    return properties;
}

void PageModel::componentComplete() {
    if (_navigator != nullptr) return;  // a page model belongs to one module for its whole life
    _navigator = providedByEngine<Navigator>(qmlEngine(this));
    if (_navigator != nullptr) start();
}

}  // namespace kinlo
