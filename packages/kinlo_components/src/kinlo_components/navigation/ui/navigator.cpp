#include "kinlo_components/navigation/ui/navigator.h"

#include "kinlo_components/navigation/ui/built_pages.h"
#include "kinlo_components/utils/helpers.h"

namespace kinlo {

Navigator::Navigator(Container& container, NavigationStack& stack, QObject* parent)
    : QObject(parent), _container(&container), _stack(&stack) {
    _stack->setObserver([this](NavigationStack::Change change, const NavigationStack::Entry& entry) {
        switch (change) {
            case NavigationStack::Change::push:
                emit pushed(pageUrl(entry.route.page), routeProperties(entry), entry.route.isDialog);
                break;
            case NavigationStack::Change::pop:
                emit popped(entry.route.isDialog);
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

void Navigator::pop() { _stack->pop(); }

void Navigator::popWith(const QVariant& result) {
    RouteResult value = nullptr;
    if (result.typeId() == QMetaType::Bool) value = result.toBool();
    else if (result.canConvert<QString>() && result.isValid()) value = result.toString().toStdString();
    _stack->pop(std::move(value));
}

void Navigator::popUntil(const QString& routeName) { _stack->popUntil(routeName.toStdString()); }

void Navigator::exitSdk() { exitSDK(*_container); }

void Navigator::replay() {
    const auto& entries = _stack->entries();
    if (entries.empty()) return;
    emit resetTo(pageUrl(entries.front().route.page), routeProperties(entries.front()));
    for (std::size_t i = 1; i < entries.size(); ++i)
        emit pushed(pageUrl(entries[i].route.page), routeProperties(entries[i]), entries[i].route.isDialog);
}

QUrl Navigator::pageUrl(const std::string& page) {
    const QString name = builtPages().count(page) ? QString::fromStdString(page) : QStringLiteral("ErrorScreen");
    return QUrl(QStringLiteral("qrc:/qt-project.org/imports/Kinlo/%1.qml").arg(name));
}

QVariantMap Navigator::routeProperties(const NavigationStack::Entry& entry) {
    QVariantMap properties;
    for (const auto& [key, value] : entry.route.arguments)
        properties.insert(QString::fromStdString(key), QVariant::fromValue<qint64>(value));
    properties.insert(QStringLiteral("objectName"), QString::fromStdString(entry.route.name));
    return properties;
}

void PageModel::setNavigator(QObject* navigator) {
    auto* typed = qobject_cast<Navigator*>(navigator);
    if (typed == _navigator) return;
    if (_navigator) return;  // a page model belongs to one module for its whole life
    _navigator = typed;
    emit navigatorChanged();
    if (_navigator) start();
}

}  // namespace kinlo
