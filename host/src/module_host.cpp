#include "module_host.h"

#include <QQuickWindow>
#include <QWindow>

#include <memory>
#include <ostream>
#include <sstream>

#include "kinlo_runtime/channel/method_codec.h"

namespace kinlo::host {

namespace {

void callHost(const char* channel, const std::uint8_t* bytes, std::size_t length, kinlo_reply_fn reply,
              void* replyContext, void* hostContext) {
    static_cast<ModuleHost*>(hostContext)->handleModuleCall(channel, bytes, length, reply, replyContext);
}

void leaveModule(void* hostContext) {
    // The module may ask from inside its own event handling: let it unwind before anyone reacts.
    QPointer<ModuleHost> host = static_cast<ModuleHost*>(hostContext);
    QMetaObject::invokeMethod(
        host.data(), [host] { if (host) emit host->leaveRequested(); }, Qt::QueuedConnection);
}

void sendReply(kinlo_reply_fn reply, void* replyContext, const std::vector<std::uint8_t>& envelope) {
    if (reply != nullptr) reply(envelope.data(), envelope.size(), replyContext);
}

// The pending "getResult" of one sendConfiguration, owned by the module until it replies.
struct PendingConfiguration {
    QPointer<ModuleHost> host;
    ModuleHost::ConfigurationDone done;
};

void configurationReplied(const std::uint8_t* bytes, std::size_t length, void* context) {
    std::unique_ptr<PendingConfiguration> pending(static_cast<PendingConfiguration*>(context));
    if (!pending->host) return;
    std::optional<std::string> failure;
    try {
        const MethodEnvelope envelope = decodeEnvelope({bytes, length});
        if (!envelope.success) {
            failure = "the module refused the configuration: " + envelope.code +
                      (envelope.message.empty() ? "" : ": " + envelope.message);
        }
    } catch (const CodecError& error) {
        failure = std::string("the module's reply cannot be decoded: ") + error.what();
    }
    // The reply may come from inside kinlo_module_invoke: report it on a later turn, like a late one.
    QMetaObject::invokeMethod(
        pending->host.data(),
        [done = std::move(pending->done), failure = std::move(failure)] { done(failure); }, Qt::QueuedConnection);
}

}  // namespace

ModuleHost::ModuleHost(std::ostream& out, std::ostream& err, QObject* parent)
    : QObject(parent), _out(out), _err(err) {}

ModuleHost::~ModuleHost() { stop(); }

std::string ModuleHost::start(const std::optional<std::string>& cacheDir, std::optional<double> timeScale,
                              const std::optional<std::string>& fontDir) {
    if (_started) return "the module is already started";
    const kinlo_host_callbacks callbacks{&callHost, &leaveModule, this};
    const kinlo_module_options options{cacheDir ? cacheDir->c_str() : nullptr, 0, fontDir ? fontDir->c_str() : nullptr,
                                       timeScale.value_or(0)};
    const int status = kinlo_module_start(&callbacks, &options);
    if (status == KINLO_MODULE_BAD_OPTION) {
        std::ostringstream reason;
        reason << "the module refused its start options";
        if (timeScale) reason << " (time scale " << *timeScale << ")";
        return reason.str();
    }
    if (status != 0) return "the module did not start (status " + std::to_string(status) + ")";
    _started = true;
    return {};
}

void ModuleHost::stop() {
    if (!_started) return;
    _started = false;
    kinlo_module_stop();
}

QQuickWindow* ModuleHost::window() const {
    if (!_started) return nullptr;
    return qobject_cast<QQuickWindow*>(static_cast<QWindow*>(kinlo_module_window()));
}

void ModuleHost::sendConfiguration(const std::string& json, ConfigurationDone done) {
    if (!_started) {
        done(std::string("the module is not started"));
        return;
    }
    std::vector<std::uint8_t> call;
    try {
        call = encodeMethodCall({"getResult", EncodableValue(json)});
    } catch (const CodecError& error) {
        // Like a refusal from the module: reported on a later turn, and the module runs on.
        QMetaObject::invokeMethod(
            this, [done = std::move(done), reason = std::string("the configuration cannot be sent: ") + error.what()] {
                done(reason);
            }, Qt::QueuedConnection);
        return;
    }
    auto* pending = new PendingConfiguration{this, std::move(done)};
    kinlo_module_invoke(kinlo_module_channel_name(), call.data(), call.size(), &configurationReplied, pending);
}

void ModuleHost::handleModuleCall(const char* channel, const std::uint8_t* bytes, std::size_t length,
                                  kinlo_reply_fn reply, void* replyContext) {
    if (channel == nullptr || std::string_view(channel) != kinlo_module_channel_name()) {
        _err << "kinlo-host: call on the unknown channel " << (channel ? channel : "(null)") << std::endl;
        sendReply(reply, replyContext, encodeErrorEnvelope("unknown-channel", "kinlo-host has no such channel"));
        return;
    }
    MethodCall call;
    try {
        call = decodeMethodCall({bytes, length});
    } catch (const CodecError& error) {
        _err << "kinlo-host: undecodable call from the module: " << error.what() << std::endl;
        sendReply(reply, replyContext, encodeErrorEnvelope("malformed-call", error.what()));
        return;
    }
    if (call.method != "receiveResult") {
        sendReply(reply, replyContext,
                  encodeErrorEnvelope("unknown-method", "kinlo-host has no method " + call.method));
        return;
    }
    const auto* text = std::get_if<std::string>(&call.argument.variant());
    if (text == nullptr) {
        _err << "kinlo-host: receiveResult without a text argument" << std::endl;
        sendReply(reply, replyContext, encodeErrorEnvelope("bad-argument", "receiveResult takes a text"));
        return;
    }
    _out << "receiveResult: " << *text << std::endl;
    sendReply(reply, replyContext, encodeSuccessEnvelope({}));
}

}  // namespace kinlo::host
