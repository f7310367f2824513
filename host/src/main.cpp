#include <QGuiApplication>

#include <iostream>
#include <string_view>
#include <vector>

#include "host_app.h"
#include "host_options.h"
#include "kinlo_runtime/startup_timeline.h"

int main(int argc, char** argv) {
    kinlo::startup::mark("main");
    using namespace kinlo::host;
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    HostOptions options;
    try {
        options = parseHostOptions(arguments);
    } catch (const UsageError& error) {
        std::cerr << "kinlo-host: " << error.what() << "\n" << kUsage;
        return 2;
    }
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    // Video needs a GPU renderer (Mesa under Xvfb), and the module's controls are styled by us.
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE")) qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");

    QGuiApplication app(argc, argv);
    kinlo::startup::mark("application");
    HostApp host(std::move(options));
    if (const auto code = host.start()) return *code;
    return app.exec();
}
