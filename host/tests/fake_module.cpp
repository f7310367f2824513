#include "fake_module.h"

#include <QGuiApplication>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

#include "kinlo_runtime/channel/method_codec.h"
#include "kinlo_module.h"

namespace kinlo::host::testing {

namespace {

void ignoreReply(const std::uint8_t*, std::size_t, void*) {}

}  // namespace

// The scene's `module` object: `module.leave()` is how a scene's close button leaves.
class FakeModuleBridge : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE void leave() {
        fakeModule().leaveWith(R"({"assessmentsStarted":0})");
    }
};

FakeModule& fakeModule() {
    static FakeModule module;
    return module;
}

void FakeModule::leaveWith(const std::string& usage) {
    const auto call = encodeMethodCall({"receiveResult", EncodableValue(usage)});
    callbacks.call_host(kinlo_module_channel_name(), call.data(), call.size(), &ignoreReply, nullptr,
                            callbacks.host_context);
    callbacks.leave_module(callbacks.host_context);
}

void ensureApp() {
    if (QGuiApplication::instance() != nullptr) return;
    qputenv("QSG_RHI_BACKEND", "opengl");
    static int argc = 1;
    static char name[] = "kinlo_host_view_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

}  // namespace kinlo::host::testing

using kinlo::host::testing::fakeModule;

extern "C" {

const char* kinlo_module_channel_name(void) { return "test.kinlo/test_kinlo_module/result"; }

int kinlo_module_start(const kinlo_host_callbacks* callbacks, const kinlo_module_options*) {
    auto& module = fakeModule();
    if (module.started) return 1;
    module.callbacks = *callbacks;
    module.engine = std::make_unique<QQmlEngine>();
    static kinlo::host::testing::FakeModuleBridge bridge;
    module.engine->rootContext()->setContextProperty(QStringLiteral("module"), &bridge);
    QQmlComponent component(module.engine.get());
    component.setData(
        QStringLiteral("import QtQuick\nimport QtQuick.Controls\nWindow { width: 390; height: 844; color: 'white'\n%1\n}\n").arg(module.scene).toUtf8(),
        QUrl(QStringLiteral("fake_module.qml")));
    module.root.reset(component.create());
    module.window = qobject_cast<QQuickWindow*>(module.root.get());
    if (module.window == nullptr) {
        qWarning("fake module: %s", qPrintable(component.errorString()));
        return 2;
    }
    module.started = true;
    return 0;
}

int kinlo_module_invoke(const char*, const uint8_t* call_bytes, size_t length, kinlo_reply_fn reply,
                        void* reply_context) {
    const kinlo::MethodCall call = kinlo::decodeMethodCall({call_bytes, length});
    const std::string json = std::get<std::string>(call.argument.variant());
    fakeModule().configurations.push_back(json);
    const auto envelope = json == "refuse" ? kinlo::encodeErrorEnvelope("error", std::string("refused"))
                                           : kinlo::encodeSuccessEnvelope({});
    reply(envelope.data(), envelope.size(), reply_context);
    return 0;
}

void* kinlo_module_window(void) { return fakeModule().window; }

int kinlo_module_stop(void) {
    auto& module = fakeModule();
    module.window = nullptr;
    module.root.reset();
    module.engine.reset();
    module.started = false;
    return 0;
}

}  // extern "C"

#include "fake_module.moc"
