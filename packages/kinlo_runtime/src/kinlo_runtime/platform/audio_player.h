#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "kinlo_runtime/task.h"

namespace kinlo {

// What an audio player plays: a network URL, or a sound bundled with the module named by its
// asset path ("assets/audio/audio-half-way.mp3").
struct AudioSource {
    enum class Kind { url, asset };
    Kind kind = Kind::url;
    std::string location;

    static AudioSource url(std::string location) { return {Kind::url, std::move(location)}; }
    static AudioSource asset(std::string path) { return {Kind::asset, std::move(path)}; }
    bool operator==(const AudioSource&) const = default;
};

// The audio cannot be played (or the player is gone).
class AudioPlayerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One platform player of one sound at a time; the playlist is built on it. Every call and
// callback happens on the UI thread; after dispose() every call does nothing.
class AudioPlayer {
public:
    enum class Event {
        // The loaded sound played to its end.
        ended,
        // The loaded sound cannot be opened or decoded (unreachable, not audio).
        failed,
    };
    using OnEvent = std::function<void(Event, const std::string& error)>;

    virtual ~AudioPlayer() = default;
    // Replaces whatever was loaded and opens `source` from its start, paused.
    virtual void load(AudioSource source) = 0;
    // Plays the loaded sound (once it is open, if it is still opening).
    virtual void play() = 0;
    // Pauses, keeping the position.
    virtual void pause() = 0;
    // Back to the start of the loaded sound, playing or paused as it was.
    virtual void seekToStart() = 0;
    virtual bool playing() const = 0;
    // `onEvent` runs in a later turn than the call that led to it, never inside one of the calls above.
    virtual void setOnEvent(OnEvent onEvent) = 0;
    virtual void dispose() = 0;
    virtual bool disposed() const = 0;
};

class AudioPlayerFactory {
public:
    virtual ~AudioPlayerFactory() = default;
    virtual std::unique_ptr<AudioPlayer> create() = 0;
};

// The platform's audio session (the category an app declares before playing sound). Platforms
// without one (the Linux desktop) pass none.
class AudioSession {
public:
    virtual ~AudioSession() = default;
    // Spoken audio: category playback, mode spoken audio; speech content, media usage, pause
    // when ducked where the platform names it so.
    virtual Task<void> configureForSpeech() = 0;
};

}  // namespace kinlo
