#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "kinlo_qt/pcm_sound.h"

namespace kinlo {

class UiRelay;

// The process's one sound output: a mixer of voices feeding one always-open GStreamer pipeline
// (appsrc -> audioconvert -> audioresample -> the sound server's sink, or a sink that keeps time
// without a device). It runs while at least one voice exists. Every call is on the UI thread and
// never waits for GStreamer; the streaming thread shares the voices under a lock held only while
// it mixes one chunk. It stays open a while after the last voice: the next screen's sounds then
// start at once, as a sound server may take a while to start a new stream.
class SoundOutput {
public:
    using VoiceId = std::uint64_t;
    using Clock = std::chrono::steady_clock;
    // Runs on the UI thread, in a later turn, once the voice's last sample went to the pipeline.
    using OnEnd = std::function<void()>;

    // One chunk of mixing: what a sound waits at most for the mixer after play.
    static constexpr int kChunkFrames = pcm::kRate / 100;
    static constexpr std::chrono::milliseconds kLinger{5000};

    static SoundOutput& instance();

    VoiceId addVoice();
    // Silent at once.
    void removeVoice(VoiceId voice);
    // The voice's sound from its start, paused; a null sound leaves it silent.
    void setSound(VoiceId voice, std::shared_ptr<const PcmSound> sound, OnEnd onEnd);
    // Back to the start, playing or paused as it was; `onEnd` replaces the one for the previous run.
    void rewind(VoiceId voice, OnEnd onEnd);
    void setPlaying(VoiceId voice, bool playing);
    // The voice plays on to its end, with no end reported, then goes by itself (removeVoice still
    // silences it at once); a voice not playing goes now.
    void detachVoice(VoiceId voice);
    // When the first sample of the voice's sound (played from its start) was handed to the
    // pipeline (tests and measurements).
    std::optional<Clock::time_point> startedAt(VoiceId voice) const;

    // How many sounds have begun since the process started (tests: a sound cut before its start
    // was never heard).
    std::uint64_t voicesStarted() const;
    bool running() const { return _running; }
    // Frames the running pipeline has taken since it started (tests: it plays in time).
    std::uint64_t framesTaken() const;
    // The sink failed (the sound server went): the sounds go on, to nothing but in time.
    void restartSilent();
    // Stops the pipeline when no voice is left and waits until it is torn down (module stop).
    void drain();

    struct Voice {
        std::shared_ptr<const PcmSound> sound;
        std::size_t position = 0;
        bool playing = false;
        OnEnd onEnd;
        std::optional<Clock::time_point> startedAt;
        bool detached = false;
    };
    // Shared with the streaming thread.
    struct Mixer {
        mutable std::mutex mutex;
        std::map<VoiceId, Voice> voices;
        std::shared_ptr<UiRelay> relay;
        // Which pipeline mixes: one being torn down may still ask for data while the next starts.
        std::uint64_t pipeline = 0;
        std::uint64_t framesTaken = 0;
        std::uint64_t voicesStarted = 0;
        // The output's sink failed: a new pipeline plays to nothing, in time.
        bool sinkFailed = false;
    };

private:
    SoundOutput();
    void start();
    void stop();
    void stopWhenIdle();

    std::shared_ptr<Mixer> _mixer;
    VoiceId _nextVoice = 1;
    bool _running = false;
    // Counts the idle spells: a voice added meanwhile keeps the output.
    std::uint64_t _idleSpells = 0;
};

}  // namespace kinlo
