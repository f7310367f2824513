#pragma once

#include <QByteArray>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>

namespace kinlo {

// What one module instance hands to the QML engine that shows it (its navigator and theme). Kept on
// the engine, not in process globals, so each engine reaches its own module; the QML singletons'
// create() functions read them from here.
template <class T>
QByteArray engineServiceKey() {
    return QByteArray("kinlo.service.") + T::staticMetaObject.className();
}

template <class T>
void provideToEngine(QQmlEngine& engine, T* service) {
    engine.setProperty(engineServiceKey<T>().constData(), QVariant::fromValue<QObject*>(service));
}

// The `T` provided to `engine`, or null.
template <class T>
T* providedByEngine(const QQmlEngine* engine) {
    if (engine == nullptr) return nullptr;
    return qobject_cast<T*>(engine->property(engineServiceKey<T>().constData()).template value<QObject*>());
}

}  // namespace kinlo
