#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_runtime/platform/video_controller.h"

namespace kinlo {

// A video controller for tests: initialisation completes `latency` later on the manual scheduler
// (or fails when the source is marked), and every call is recorded in order.
class FakeVideoController final : public VideoController {
public:
    FakeVideoController(ManualScheduler& scheduler, VideoSource source, VideoPlayerOptions options,
                        Milliseconds latency, bool fails)
        : source(std::move(source)), options(options), _scheduler(scheduler), _latency(latency), _fails(fails) {}

    Task<void> initialize() override {
        calls.push_back("initialize");
        Callback<bool> ready([this](auto resolve, auto) {
            _scheduler.postDelayed(_latency, [resolve] { resolve(true); });
        });
        co_await ready;
        if (_disposed) throw VideoError("disposed");
        if (_fails) {
            _state.error = "cannot decode";
            notify();
            throw VideoError("cannot decode " + source.location);
        }
        _state.initialized = true;
        _state.aspectRatio = 9.0 / 16.0;
        notify();
    }
    void setLooping(bool looping) override { record("setLooping", [&] { _state.looping = looping; }); }
    void setVolume(double volume) override { record("setVolume", [&] { _state.volume = volume; }); }
    void play() override { record("play", [&] { _state.playing = true; }); }
    void pause() override { record("pause", [&] { _state.playing = false; }); }
    void seekTo(std::chrono::milliseconds position) override {
        record("seekTo", [&] { _state.position = position; });
    }
    VideoControllerState state() const override { return _state; }
    ListenerId addListener(std::function<void()> onChange) override {
        _listeners.emplace(++_lastListener, std::move(onChange));
        return _lastListener;
    }
    void removeListener(ListenerId id) override { _listeners.erase(id); }
    // Surfaces are kept apart from `calls`: they are the views' business, not the player's.
    void attachSurface(VideoSurface& surface) override {
        if (!_disposed && std::find(_surfaces.begin(), _surfaces.end(), &surface) == _surfaces.end())
            _surfaces.push_back(&surface);
    }
    void detachSurface(VideoSurface& surface) override { std::erase(_surfaces, &surface); }
    // How many views show this controller.
    std::size_t surfaces() const { return _surfaces.size(); }
    void dispose() override {
        calls.push_back("dispose");
        _disposed = true;
        _listeners.clear();
        _surfaces.clear();
    }
    bool disposed() const override { return _disposed; }

    const VideoSource source;
    const VideoPlayerOptions options;
    std::vector<std::string> calls;

private:
    template <class F>
    void record(const char* name, F apply) {
        calls.push_back(name);
        if (_disposed) return;
        apply();
        notify();
    }
    void notify() {
        auto listeners = _listeners;
        for (auto& [id, fn] : listeners) fn();
    }

    ManualScheduler& _scheduler;
    Milliseconds _latency;
    bool _fails;
    bool _disposed = false;
    VideoControllerState _state;
    std::map<ListenerId, std::function<void()>> _listeners;
    ListenerId _lastListener = 0;
    std::vector<const VideoSurface*> _surfaces;
};

// Makes FakeVideoControllers and keeps them for inspection.
class FakeVideoControllerFactory final : public VideoControllerFactory {
public:
    explicit FakeVideoControllerFactory(ManualScheduler& scheduler, Milliseconds latency = Milliseconds(50))
        : _scheduler(scheduler), _latency(latency) {}

    void failInitialisationOf(const std::string& location) { _failing.push_back(location); }

    std::shared_ptr<VideoController> create(VideoSource source, VideoPlayerOptions options) override {
        const bool fails = std::find(_failing.begin(), _failing.end(), source.location) != _failing.end();
        auto controller = std::make_shared<FakeVideoController>(_scheduler, std::move(source), options, _latency, fails);
        created.push_back(controller);
        return controller;
    }

    std::vector<std::shared_ptr<FakeVideoController>> created;

private:
    ManualScheduler& _scheduler;
    Milliseconds _latency;
    std::vector<std::string> _failing;
};

}  // namespace kinlo
