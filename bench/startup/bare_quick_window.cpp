// The baseline of the start-up benchmark: a bare Qt Quick window of the host's size showing one text.
// Prints "first-frame-ms: T" (since process start) at its first drawn frame and exits.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

#include "process_clock.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick
Window {
    width: 390
    height: 844
    visible: true
    color: "white"
    Text { anchors.centerIn: parent; text: "Test your moves"; font.pixelSize: 16 }
}
)",
                      QUrl(QStringLiteral("bare.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (window == nullptr) {
        std::fprintf(stderr, "bare-quick-window: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    bool reported = false;
    // frameSwapped comes queued from the render thread and may repeat: report the first only.
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&reported] {
        if (reported) return;
        reported = true;
        std::printf("first-frame-ms: %.2f\n", kinlo::host::millisecondsSinceProcessStart());
        std::fflush(stdout);
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    return app.exec();
}
