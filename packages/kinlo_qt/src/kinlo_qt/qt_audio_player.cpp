#include "kinlo_qt/qt_audio_player.h"

#include "kinlo_qt/gst_runtime.h"
#include "kinlo_qt/sound_library.h"
#include "kinlo_qt/sound_output.h"
#include "kinlo_qt/sound_worker.h"
#include "kinlo_qt/ui_relay.h"

namespace kinlo {

namespace {
int liveAudioPlayers = 0;
// A sound replaced within this of its start has not been heard: it plays on under the next one.
constexpr auto kUnheard = std::chrono::milliseconds(100);
}  // namespace

int QtAudioPlayer::liveMediaPlayers() { return liveAudioPlayers; }

QUrl bundledAssetUrl(const std::string& path) { return QUrl(QStringLiteral("qrc:/kinlo/") + QString::fromStdString(path)); }

QtAudioPlayer::QtAudioPlayer(AssetUrl assetUrl)
    : _assetUrl(std::move(assetUrl)), _relay(UiRelay::create()), _voice(SoundOutput::instance().addVoice()) {
    ++liveAudioPlayers;
    SoundLibrary::instance().prepareBundled();
}

QtAudioPlayer::~QtAudioPlayer() { dispose(); }

void QtAudioPlayer::load(AudioSource source) {
    if (_disposed) return;
    // Two signals due at the same second are both heard: the first one is not cut before its start.
    if (justBegun()) {
        SoundOutput::instance().setPlaying(_voice, true);
        SoundOutput::instance().detachVoice(_voice);
        _ringingOut.push_back(_voice);
        _voice = SoundOutput::instance().addVoice();
    }
    ++_generation;
    ++_run;
    _loaded = false;
    _wantsPlaying = false;
    _ended = false;
    _playAskedAt.reset();
    SoundOutput::instance().setSound(_voice, nullptr, nullptr);
    _url = source.kind == AudioSource::Kind::asset ? _assetUrl(source.location)
                                                  : QUrl(QString::fromStdString(source.location), QUrl::StrictMode);
    if (!_url.isValid() || _url.isEmpty() || _url.isRelative()) {
        _url = QUrl();
        post(Event::failed, "not a playable location: " + source.location);
        return;
    }
    const std::weak_ptr<bool> alive = _alive;
    auto ready = [this, alive, generation = _generation](std::shared_ptr<const PcmSound> sound, const std::string& error) {
        if (alive.expired() || _disposed || generation != _generation) return;
        if (sound) {
            use(std::move(sound));
        } else {
            report(Event::failed, error.empty() ? "the sound cannot be played" : error);
        }
    };
    if (auto sound = SoundLibrary::instance().request(_url, std::move(ready))) use(std::move(sound));
}

// The playlist pauses the sound it jumps away from: asked to play moments ago counts, paused or not.
bool QtAudioPlayer::justBegun() const {
    if (!_loaded || _ended || !_playAskedAt) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now - *_playAskedAt >= kUnheard) return false;
    const auto started = SoundOutput::instance().startedAt(_voice);
    return !started || now - *started < kUnheard;
}

void QtAudioPlayer::use(std::shared_ptr<const PcmSound> sound) {
    _loaded = true;
    SoundOutput::instance().setSound(_voice, std::move(sound), endHandler());
    if (_wantsPlaying) SoundOutput::instance().setPlaying(_voice, true);
}

std::function<void()> QtAudioPlayer::endHandler() {
    return [this, alive = std::weak_ptr<bool>(_alive), generation = _generation, run = _run] {
        if (alive.expired() || _disposed || generation != _generation || run != _run) return;
        _ended = true;
        _wantsPlaying = false;
        report(Event::ended, {});
    };
}

void QtAudioPlayer::restart() {
    ++_run;
    SoundOutput::instance().rewind(_voice, endHandler());
}

void QtAudioPlayer::play() {
    if (_disposed) return;
    _wantsPlaying = true;
    _playAskedAt = std::chrono::steady_clock::now();
    // Still decoding: it starts once decoded.
    if (!_loaded) return;
    // After its end the sound is at its end: play from the start again.
    if (_ended) {
        _ended = false;
        restart();
    }
    SoundOutput::instance().setPlaying(_voice, true);
}

void QtAudioPlayer::pause() {
    if (_disposed) return;
    _wantsPlaying = false;
    SoundOutput::instance().setPlaying(_voice, false);
}

void QtAudioPlayer::seekToStart() {
    if (_disposed) return;
    _ended = false;
    if (!_loaded) return;
    restart();
    SoundOutput::instance().setPlaying(_voice, _wantsPlaying);
}

QUrl QtAudioPlayer::sourceUrl() const { return _disposed ? QUrl() : _url; }

std::optional<std::chrono::steady_clock::time_point> QtAudioPlayer::startedAt() const {
    return _disposed ? std::nullopt : SoundOutput::instance().startedAt(_voice);
}

void QtAudioPlayer::post(Event event, std::string error) {
    _relay->post([this, alive = std::weak_ptr<bool>(_alive), generation = _generation, event, error = std::move(error)] {
        if (alive.expired() || _disposed || generation != _generation) return;
        report(event, error);
    });
}

void QtAudioPlayer::report(Event event, const std::string& error) {
    if (!_onEvent) return;
    // A copy: the callback may dispose or replace it while it runs.
    const OnEvent onEvent = _onEvent;
    onEvent(event, error);
}

void QtAudioPlayer::dispose() {
    if (_disposed) return;
    _disposed = true;
    _wantsPlaying = false;
    _onEvent = nullptr;
    _relay->close();
    for (const std::uint64_t voice : _ringingOut) SoundOutput::instance().removeVoice(voice);
    _ringingOut.clear();
    SoundOutput::instance().removeVoice(_voice);
    --liveAudioPlayers;
}

void QtAudioPlayer::drain() {
    // A player still waiting for its decode would never hear of it.
    if (liveAudioPlayers == 0) SoundLibrary::instance().cancelDecodes();
    SoundWorker::decoding().drain();
    SoundOutput::instance().drain();
    gst::drainRetired();
}

}  // namespace kinlo
