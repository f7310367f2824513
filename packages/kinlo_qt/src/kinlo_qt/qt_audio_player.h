#pragma once

#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kinlo_runtime/platform/audio_player.h"

class QAudioOutput;
class QMediaPlayer;
class QObject;

namespace kinlo {

// The module's bundled sounds are resources under qrc:/kinlo/ ("assets/audio/x.mp3" is
// qrc:/kinlo/assets/audio/x.mp3), as the QML module registers them.
QUrl bundledAssetUrl(const std::string& path);

// An audio player over QMediaPlayer with its own QAudioOutput, both made at the first load. Events
// are delivered in a later turn and only for the sound still loaded, so a failure reported for an
// old source never skips the new one. Headless (no sound server) the media still plays to its end.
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
    // How many of these players' media objects exist, the disposed ones not yet deleted included
    // (tests and measurements: a screen that is gone leaves none).
    static int liveMediaPlayers();

private:
    void ensurePlayer();
    void createPlayer();
    void onStatus(int status);
    void post(Event event, std::string error);

    AssetUrl _assetUrl;
    std::unique_ptr<QObject> _context;
    QMediaPlayer* _player = nullptr;
    QAudioOutput* _output = nullptr;
    OnEvent _onEvent;
    std::uint64_t _generation = 0;
    bool _wantsPlaying = false;
    bool _ended = false;
    // The current player reported a failure: the next load gets a fresh one.
    bool _failed = false;
    bool _disposed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class QtAudioPlayerFactory final : public AudioPlayerFactory {
public:
    std::unique_ptr<AudioPlayer> create() override { return std::make_unique<QtAudioPlayer>(); }
};

}  // namespace kinlo
