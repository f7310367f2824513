/*
 * Walks the platform names Qt would try, in order, and stops at the first whose plugin is found
 * and, for xcb and wayland, whose display can be reached. Each name that fails adds a reason, and
 * the joined reasons are logged only when the list runs out. The X connection of a passing xcb
 * check moves into the object and lives as long as it does, while the Wayland probe closes its
 * socket at once.
 */
#include "platform_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QStringList>
#include <QtGlobal>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace kinlo {

namespace {

// Qt's own order when QT_QPA_PLATFORM is empty: wayland first in a Wayland session, then xcb.
QStringList platformsQtTries() {
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
    // A set variable replaces the default order entirely: "wayland;xcb" gives two entries, and
    // empty parts are dropped.
    if (!chosen.isEmpty()) return chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList order;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
        order << QStringLiteral("wayland");
    order << QStringLiteral("xcb");
    return order;
}

bool pluginKeysName(const QJsonObject& metaData, const QString& name) {
    // A missing or differently typed level yields an empty object or array, so such a plugin
    // simply does not match.
    const QJsonArray keys = metaData.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
    for (const auto& key : keys) {
        if (key.toString().compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// Where Qt looks for a platform plugin; only the plugins' metadata is read, nothing is loaded.
bool pluginInstalled(const QString& name) {
    const auto statics = QPluginLoader::staticPlugins();
    for (const auto& plugin : statics) {
        if (pluginKeysName(plugin.metaData(), name)) return true;
    }
    QStringList folders;
    const QString given = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!given.isEmpty()) folders << given;
    for (const QString& path : QCoreApplication::libraryPaths()) folders << path + QStringLiteral("/platforms");
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList(QDir::Files)) {
            if (!QLibrary::isLibrary(file)) continue;
            if (pluginKeysName(QPluginLoader(dir.absoluteFilePath(file)).metaData(), name)) return true;
        }
    }
    return false;
}

bool waylandReachable() {
    // libwayland takes an already open descriptor from this variable, so there is no path to
    // probe.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET")) return true;
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty()) name = "wayland-0";
    // A relative name is resolved against the runtime folder: "wayland-0" under "/run/user/1000"
    // becomes "/run/user/1000/wayland-0".
    if (!name.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty()) return false;
        name = runtime + '/' + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Refusing an equal length too keeps room for the terminating zero, which the zeroed address
    // already holds: an array of 108 bytes takes at most 107 characters.
    if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, name.constData(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

// libxcb, opened only to try the display: the xcb plugin needs it anyway, the module does not.
struct PlatformCheck::Display {
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);

    // Null members record how far open() got, and the destructor undoes just that part.
    void* library = nullptr;
    void* connection = nullptr;
    Disconnect disconnect = nullptr;

    bool open() {
        library = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return false;
        auto connect = reinterpret_cast<Connect>(::dlsym(library, "xcb_connect"));
        auto hasError = reinterpret_cast<HasError>(::dlsym(library, "xcb_connection_has_error"));
        disconnect = reinterpret_cast<Disconnect>(::dlsym(library, "xcb_disconnect"));
        // Returning before connecting ensures that a connection never exists without the function
        // that frees it.
        if (connect == nullptr || hasError == nullptr || disconnect == nullptr) return false;
        // xcb_connect never returns null: a failed connection is an error object to free.
        connection = connect(nullptr, nullptr);
        return hasError(connection) == 0;
    }
    ~Display() {
        // Disconnecting comes first, because its code lives in the library that dlclose may unmap.
        if (connection != nullptr) disconnect(connection);
        if (library != nullptr) ::dlclose(library);
    }
};

PlatformCheck::PlatformCheck() {
    QStringList problems;
    for (const QString& entry : platformsQtTries()) {
        // An entry may carry arguments after a colon, so "xcb:name=value" is looked up as "xcb".
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (!pluginInstalled(name)) {
            problems << name + QStringLiteral(": no such platform plugin");
            continue;
        }
        if (name == QLatin1String("xcb")) {
            auto display = std::make_unique<Display>();
            if (!display->open()) {
                problems << QStringLiteral("xcb: cannot open the display \"%1\"").arg(qEnvironmentVariable("DISPLAY"));
                continue;
            }
            // Kept only on success; after a failed open() the local pointer destroys the Display,
            // and with it any error connection.
            _display = std::move(display);
        } else if (name.startsWith(QLatin1String("wayland")) && !waylandReachable()) {
            problems << name + QStringLiteral(": no Wayland compositor to connect to");
            continue;
        }
        // Other platforms, such as offscreen, get here on their plugin alone.
        _usable = true;
        return;
    }
    qWarning("kinlo_module_start: no windowing platform Qt can use (%s)", qPrintable(problems.join(QStringLiteral("; "))));
}

PlatformCheck::~PlatformCheck() = default;

}  // namespace kinlo
