#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_runtime/platform/audio_player.h"

namespace kinlo {

// An audio player for tests: every call is recorded in order ("load url:<location>",
// "load asset:<path>", "play", "pause", "seekToStart", "dispose"); a loaded sound plays until the
// test ends it, and a location marked failing fails `latency` after it is loaded. Events come in
// later turns of the manual scheduler, and only for the sound still loaded.
class FakeAudioPlayer final : public AudioPlayer {
public:
    FakeAudioPlayer(ManualScheduler& scheduler, std::vector<std::string> failing, Milliseconds latency)
        : _scheduler(scheduler), _failing(std::move(failing)), _latency(latency) {}

    void load(AudioSource source) override {
        calls.push_back(std::string("load ") + (source.kind == AudioSource::Kind::url ? "url:" : "asset:") +
                        source.location);
        if (_disposed) return;
        ++_generation;
        _playing = false;
        loaded = std::move(source);
        if (std::find(_failing.begin(), _failing.end(), loaded->location) != _failing.end())
            deliver(Event::failed, "cannot open " + loaded->location, _latency);
    }
    void play() override { record("play", [&] { _playing = loaded.has_value(); }); }
    void pause() override { record("pause", [&] { _playing = false; }); }
    void seekToStart() override { record("seekToStart", [] {}); }
    bool playing() const override { return _playing; }
    void setOnEvent(OnEvent onEvent) override { _onEvent = std::move(onEvent); }
    void dispose() override {
        calls.push_back("dispose");
        _disposed = true;
        _playing = false;
        _onEvent = nullptr;
    }
    bool disposed() const override { return _disposed; }

    // The loaded sound plays to its end (in the next turn).
    void finish() { deliver(Event::ended, {}, Milliseconds(0)); }
    // The calls recorded since the last take.
    std::vector<std::string> takeCalls() { return std::exchange(calls, {}); }

    std::optional<AudioSource> loaded;
    std::vector<std::string> calls;

private:
    template <class F>
    void record(const char* name, F apply) {
        calls.push_back(name);
        if (!_disposed) apply();
    }
    void deliver(Event event, std::string error, Milliseconds after) {
        const std::uint64_t generation = _generation;
        std::weak_ptr<bool> alive = _alive;
        _scheduler.postDelayed(after, [this, alive, generation, event, error] {
            if (alive.expired() || _disposed || generation != _generation) return;
            if (event == Event::ended) _playing = false;
            if (_onEvent) _onEvent(event, error);
        });
    }

    ManualScheduler& _scheduler;
    std::vector<std::string> _failing;
    Milliseconds _latency;
    OnEvent _onEvent;
    bool _playing = false;
    bool _disposed = false;
    std::uint64_t _generation = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Makes FakeAudioPlayers and keeps a view of each for inspection.
class FakeAudioPlayerFactory final : public AudioPlayerFactory {
public:
    explicit FakeAudioPlayerFactory(ManualScheduler& scheduler, Milliseconds latency = Milliseconds(20))
        : _scheduler(scheduler), _latency(latency) {}

    void failLoadsOf(const std::string& location) { _failing.push_back(location); }

    std::unique_ptr<AudioPlayer> create() override {
        auto player = std::make_unique<FakeAudioPlayer>(_scheduler, _failing, _latency);
        created.push_back(player.get());
        return player;
    }

    // Owned by whoever asked for them; valid while that owner keeps them.
    std::vector<FakeAudioPlayer*> created;

private:
    ManualScheduler& _scheduler;
    Milliseconds _latency;
    std::vector<std::string> _failing;
};

// An audio session for tests that records each configuration and can refuse it.
class FakeAudioSession final : public AudioSession {
public:
    Task<void> configureForSpeech() override {
        ++configured;
        if (refuse) throw AudioPlayerError("the audio session refused the category");
        co_return;
    }
    int configured = 0;
    bool refuse = false;
};

}  // namespace kinlo
