#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kinlo_runtime/platform/audio_player.h"
#include "kinlo_runtime/task.h"

namespace kinlo {

class AudioPlaylistPlayer;

// The sounds a playlist player plays, in order. Items may be added while it plays.
class AudioPlaylist {
public:
    AudioPlaylist() = default;
    AudioPlaylist(const AudioPlaylist&) = delete;
    AudioPlaylist& operator=(const AudioPlaylist&) = delete;

    // Done once the item is part of what the attached player plays: a seek to it may follow.
    // The item is added at the call, whether or not the task is awaited.
    Task<void> add(AudioSource item);
    void clear();
    const std::vector<AudioSource>& items() const { return _items; }
    std::size_t size() const { return _items.size(); }

private:
    friend class AudioPlaylistPlayer;
    std::vector<AudioSource> _items;
    AudioPlaylistPlayer* _player = nullptr;
};

// Plays a playlist on one platform player (Qt 6 has no playlists): it advances at the end of each
// item, skips an item that fails or has an empty URL (the rest still plays), and, asked to play
// before there is anything to play, starts each item as it is added.
class AudioPlaylistPlayer {
public:
    explicit AudioPlaylistPlayer(std::unique_ptr<AudioPlayer> player);
    AudioPlaylistPlayer(const AudioPlaylistPlayer&) = delete;
    AudioPlaylistPlayer& operator=(const AudioPlaylistPlayer&) = delete;
    ~AudioPlaylistPlayer();

    // Plays `playlist` from its first item from now on; fails with AudioPlayerError once disposed.
    Task<void> setAudioSource(std::shared_ptr<AudioPlaylist> playlist);
    // None of these waits for the platform.
    void play();
    // Pauses, keeping the item and its position; play goes on from there.
    void stop();
    // To position 0 of item `index` (which may be added later).
    void seek(std::size_t index);
    void dispose();

    bool playing() const { return _playing; }
    bool disposed() const { return _disposed; }
    // The item playing or next to play; equal to the playlist's size once everything has played.
    std::size_t currentIndex() const { return _index; }
    const AudioPlayer& platformPlayer() const { return *_player; }

private:
    friend class AudioPlaylist;
    void itemsChanged(bool cleared);
    void onEvent(AudioPlayer::Event event);
    // Loads and plays what the state asks for.
    void settle();

    std::unique_ptr<AudioPlayer> _player;
    std::shared_ptr<AudioPlaylist> _playlist;
    std::size_t _index = 0;
    std::optional<std::size_t> _loaded;
    bool _playing = false;
    bool _disposed = false;
};

}  // namespace kinlo
