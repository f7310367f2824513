#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "kinlo_module.h"

class QQmlEngine;
class QQuickWindow;

// A stand-in for the module behind the C API: a QML scene given by the test, and a record of the
// configurations it was sent. A configuration whose text is "refuse" gets an error reply.
namespace kinlo::host::testing {

struct FakeModule {
    QString scene;  // QML items inside a 390 x 844 Window
    std::vector<std::string> configurations;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    kinlo_host_callbacks callbacks{};
    bool started = false;

    // The scene's way out: sends the usage record with "receiveResult", then asks to leave.
    void leaveWith(const std::string& usage);
};

FakeModule& fakeModule();

// The tests' application object, made once, drawing through Mesa's OpenGL.
void ensureApp();

}  // namespace kinlo::host::testing
