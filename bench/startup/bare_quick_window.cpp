// The baseline of the start-up benchmark: a bare Qt Quick window of the host's size showing one text.
// Prints its start-up phases ("phase: NAME wall=MS cpu=MS", named as kinlo-host's where they do the
// same) and "first-frame-ms: T" (since process start) at its first drawn frame, and exits.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

#include "kinlo_runtime/startup_timeline.h"
#include "process_clock.h"
#include "scene_graph_marks.h"
#include "startup_phases.h"

int main(int argc, char** argv) {
    kinlo::startup::mark("main");
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
    QGuiApplication app(argc, argv);
    kinlo::startup::mark("application");
    QQmlEngine engine;
    kinlo::startup::mark("qml_engine");
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick
Window {
    width: 390
    height: 844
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
    kinlo::startup::mark("root_view_completed");
    kinlo::host::markSceneGraphPhases(*window);
    window->show();
    kinlo::startup::mark("window_shown");
    bool reported = false;
    // frameSwapped comes queued from the render thread and may repeat: report the first only.
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&reported] {
        if (reported) return;
        reported = true;
        const double ms = kinlo::host::millisecondsSinceProcessStart();
        kinlo::startup::mark("first_frame");
        std::printf("%sfirst-frame-ms: %.2f\n", kinlo::host::startupPhaseLines().c_str(), ms);
        std::fflush(stdout);
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    return app.exec();
}
