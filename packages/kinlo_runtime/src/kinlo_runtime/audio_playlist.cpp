#include "kinlo_runtime/audio_playlist.h"

#include <utility>

namespace kinlo {

namespace {
Task<void> done() { co_return; }

bool playable(const AudioSource& item) { return !item.location.empty(); }
}  // namespace

Task<void> AudioPlaylist::add(AudioSource item) {
    _items.push_back(std::move(item));
    if (_player != nullptr) _player->itemsChanged(false);
    return done();
}

void AudioPlaylist::clear() {
    _items.clear();
    if (_player != nullptr) _player->itemsChanged(true);
}

AudioPlaylistPlayer::AudioPlaylistPlayer(std::unique_ptr<AudioPlayer> player) : _player(std::move(player)) {
    _player->setOnEvent([this](AudioPlayer::Event event, const std::string&) { onEvent(event); });
}

AudioPlaylistPlayer::~AudioPlaylistPlayer() { dispose(); }

Task<void> AudioPlaylistPlayer::setAudioSource(std::shared_ptr<AudioPlaylist> playlist) {
    if (_disposed) throw AudioPlayerError("the audio player was disposed");
    if (!playlist) throw AudioPlayerError("no playlist to play");
    if (_playlist) _playlist->_player = nullptr;
    if (playlist->_player != nullptr && playlist->_player != this) playlist->_player->_playlist = nullptr;
    _playlist = std::move(playlist);
    _playlist->_player = this;
    _index = 0;
    if (_loaded) _player->pause();
    _loaded.reset();
    settle();
    co_return;
}

void AudioPlaylistPlayer::play() {
    if (_disposed) return;
    _playing = true;
    settle();
}

void AudioPlaylistPlayer::stop() {
    if (_disposed) return;
    _playing = false;
    if (_loaded) _player->pause();
}

void AudioPlaylistPlayer::seek(std::size_t index) {
    if (_disposed) return;
    _index = index;
    if (_loaded == index) {
        _player->seekToStart();
    } else {
        if (_loaded) _player->pause();
        _loaded.reset();
    }
    settle();
}

void AudioPlaylistPlayer::dispose() {
    if (_disposed) return;
    _disposed = true;
    _playing = false;
    if (_playlist) _playlist->_player = nullptr;
    _playlist.reset();
    _loaded.reset();
    _player->setOnEvent(nullptr);
    _player->dispose();
}

void AudioPlaylistPlayer::itemsChanged(bool cleared) {
    if (cleared) {
        _index = 0;
        if (_loaded) _player->pause();
        _loaded.reset();
    }
    settle();
}

void AudioPlaylistPlayer::onEvent(AudioPlayer::Event) {
    // Ended or failed alike: the next item plays; a failing item never stops the playlist.
    if (_disposed || !_loaded) return;
    _index = *_loaded + 1;
    _loaded.reset();
    settle();
}

void AudioPlaylistPlayer::settle() {
    if (_disposed || !_playlist) return;
    const auto& items = _playlist->items();
    while (_index < items.size() && !playable(items[_index])) ++_index;
    if (_index >= items.size()) {
        // Past the end: what was loaded stays silent; an item added now plays if asked to.
        if (_loaded) _player->pause();
        _loaded.reset();
        return;
    }
    if (_loaded != _index) {
        _player->load(items[_index]);
        _loaded = _index;
    }
    if (_playing && !_player->playing()) _player->play();
}

}  // namespace kinlo
