#pragma once

#include <vector>

#include "kinlo_components/navigation/navigation_stack.h"
#include "kinlo_components/navigation/ui/navigator.h"
#include "kinlo_components/services/platform_services.h"
#include "kinlo_components/theme/ui/theme_model.h"
#include "kinlo_qt/qt_scheduler.h"
#include "kinlo_runtime/platform/host_channel.h"
#include "kinlo_runtime/state/container.h"

class QQmlEngine;

namespace kinlo::testing {

// Records what the module sends to the host; the host answers every call at once.
class FakeHostChannel final : public HostChannel {
public:
    void setMethodCallHandler(Handler handler) override { _handler = std::move(handler); }
    Task<MethodEnvelope> invokeMethod(MethodCall call) override {
        sent.push_back(std::move(call));
        co_return MethodEnvelope{};
    }

    std::vector<MethodCall> sent;

private:
    Handler _handler;
};

class FakeModuleExit final : public ModuleExit {
public:
    void leaveModule() override { ++leaves; }
    int leaves = 0;
};

// One module instance for view tests: the real container, page stack, navigator and theme, with the
// host channel and the way out recorded. Views loaded by a ViewHarness on it see these as
// `Navigator` and `Theme`.
class TestModule {
public:
    // Backend calls go to `http`, media to `files`, `videos` and `audio`, when given. A time scale
    // above 1 runs the module's clock faster than real time (QtScheduler).
    explicit TestModule(HttpTransport* http = nullptr, FileCache* files = nullptr,
                        VideoControllerFactory* videos = nullptr, AudioPlayerFactory* audio = nullptr,
                        double timeScale = 1);
    TestModule(const TestModule&) = delete;
    TestModule& operator=(const TestModule&) = delete;

    void provideTo(QQmlEngine& engine);

    Container& container() { return _container; }
    NavigationStack& stack() { return _stack; }
    Navigator& navigator() { return _navigator; }
    ThemeModel& theme() { return _theme; }
    FakeHostChannel& channel() { return _channel; }
    int leaves() const { return _exit.leaves; }
    // The name of the top route, or "" when the stack is empty.
    std::string topRoute() const { return _stack.top() ? _stack.top()->route.name : std::string(); }

private:
    QtScheduler _scheduler;
    Container _container{_scheduler};
    FakeHostChannel _channel;
    FakeModuleExit _exit;
    NavigationStack _stack{_scheduler};
    Navigator _navigator{_container, _stack};
    ThemeModel _theme{nullptr};
};

}  // namespace kinlo::testing
