#pragma once

#include <QObject>

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host_options.h"
#include "script.h"

class QQuickWindow;

// kinlo-host as a whole: the module in a 390 x 844 window, its first configuration, the script, the
// first-frame reports, and when to exit.
namespace kinlo::host {

class ModuleHost;
class ScriptRunner;

class HostApp : public QObject {
    Q_OBJECT

public:
    explicit HostApp(HostOptions options, QObject* parent = nullptr);
    ~HostApp() override;

    // Needs the QGuiApplication. nullopt: running, let the event loop go; else the exit code.
    std::optional<int> start();

private:
    void configurationApplied(const std::optional<std::string>& failure);
    void watchFirstPage();
    void exitWith(int code);

    HostOptions _options;
    std::vector<ScriptLine> _script;
    std::unique_ptr<ModuleHost> _module;
    QQuickWindow* _window = nullptr;
    bool _exiting = false;
};

}  // namespace kinlo::host
