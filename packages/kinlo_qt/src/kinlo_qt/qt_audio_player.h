#pragma once

#include <QUrl>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kinlo_runtime/platform/audio_player.h"

namespace kinlo {

struct PcmSound;
class UiRelay;

// The module's bundled sounds are resources under qrc:/kinlo/ ("assets/audio/x.mp3" is
// qrc:/kinlo/assets/audio/x.mp3), as the QML module registers them.
QUrl bundledAssetUrl(const std::string& path);

// An audio player as one voice of the process's sound output. Sounds are decoded once per process
// and played from memory, so a cue starts within a chunk of the mixer after play. Events are
// delivered in a later turn and only for the sound still loaded, so a failure reported for an old
// source never skips the new one. Headless (no sound server) the sound still takes its time.
class QtAudioPlayer final : public AudioPlayer {
public:
    using AssetUrl = std::function<QUrl(const std::string& path)>;

    explicit QtAudioPlayer(AssetUrl assetUrl = bundledAssetUrl);
    ~QtAudioPlayer() override;
    QtAudioPlayer(const QtAudioPlayer&) = delete;
    QtAudioPlayer& operator=(const QtAudioPlayer&) = delete;

    void load(AudioSource source) override;
    void play() override;
    void pause() override;
    void seekToStart() override;
    bool playing() const override { return _wantsPlaying; }
    void setOnEvent(OnEvent onEvent) override { _onEvent = std::move(onEvent); }
    void dispose() override;
    bool disposed() const override { return _disposed; }

    // The URL the loaded source resolved to (tests).
    QUrl sourceUrl() const;
    // When the loaded sound's first sample, played from its start, went to the output (tests and
    // measurements).
    std::optional<std::chrono::steady_clock::time_point> startedAt() const;
    // How many players hold a voice of the output (tests and measurements: a screen that is gone
    // leaves none).
    static int liveMediaPlayers();
    // Module stop, once no player is left: decodes in flight are given up, the output stops, and
    // this returns once their pipelines are torn down. Decoded sounds stay for the next start.
    // With players left it only waits for what was already retired.
    static void drain();

private:
    void use(std::shared_ptr<const PcmSound> sound);
    // Whether the sound playing now began so recently that it has not been heard yet.
    bool justBegun() const;
    void restart();
    std::function<void()> endHandler();
    void post(Event event, std::string error);
    void report(Event event, const std::string& error);

    AssetUrl _assetUrl;
    std::shared_ptr<UiRelay> _relay;
    std::uint64_t _voice = 0;
    // Sounds replaced before they were heard, playing on to their end.
    std::vector<std::uint64_t> _ringingOut;
    QUrl _url;
    OnEvent _onEvent;
    // Counts loads: what comes for an older one is dropped.
    std::uint64_t _generation = 0;
    // Counts runs of the loaded sound (each from its start): an end of an older run is dropped.
    std::uint64_t _run = 0;
    bool _loaded = false;
    bool _wantsPlaying = false;
    bool _ended = false;
    bool _disposed = false;
    std::optional<std::chrono::steady_clock::time_point> _playAskedAt;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class QtAudioPlayerFactory final : public AudioPlayerFactory {
public:
    std::unique_ptr<AudioPlayer> create() override { return std::make_unique<QtAudioPlayer>(); }
};

}  // namespace kinlo
