#pragma once

#include <QObject>
#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "kinlo_module.h"

class QQuickWindow;

// The host's side of the module's C API: starts it, sends configurations with "getResult", prints and
// answers its "receiveResult" calls, and reports when it asks to leave.
namespace kinlo::host {

class ModuleHost : public QObject {
    Q_OBJECT

public:
    // Each "receiveResult" argument is written to `out` as one line "receiveResult: <json>", flushed.
    ModuleHost(std::ostream& out, std::ostream& err, QObject* parent = nullptr);
    ~ModuleHost() override;
    ModuleHost(const ModuleHost&) = delete;
    ModuleHost& operator=(const ModuleHost&) = delete;

    // An empty string on success, else the reason. `timeScale`: how much faster the module's clock
    // runs (nullopt: real time); `fontDir`: the module's font folder (nullopt: its default).
    std::string start(const std::optional<std::string>& cacheDir, std::optional<double> timeScale = std::nullopt,
                      const std::optional<std::string>& fontDir = std::nullopt);
    void stop();
    // The module's window; null when it has none or it is not a Qt Quick window.
    QQuickWindow* window() const;

    // nullopt when the module accepted the configuration, else what went wrong, in a sentence
    // ("the module refused the configuration: <code>: <message>").
    using ConfigurationDone = std::function<void(std::optional<std::string> failure)>;
    // Sends `json` with "getResult"; `done` runs once, when the reply arrives (or the call cannot be
    // made: text that is not UTF-8), on a later turn of the UI thread.
    void sendConfiguration(const std::string& json, ConfigurationDone done);

    // Handles one call of the module (public for the C callback); answers through `reply`.
    void handleModuleCall(const char* channel, const std::uint8_t* bytes, std::size_t length, kinlo_reply_fn reply,
                          void* replyContext);

signals:
    // The module asked to be closed.
    void leaveRequested();

private:
    std::ostream& _out;
    std::ostream& _err;
    bool _started = false;
};

}  // namespace kinlo::host
