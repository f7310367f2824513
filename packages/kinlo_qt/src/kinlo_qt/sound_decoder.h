#pragma once

#include <QByteArray>
#include <functional>
#include <memory>
#include <string>

#include "kinlo_qt/pcm_sound.h"

namespace kinlo {

// Decodes one sound to PCM (pcm::kCaps) on GStreamer's threads, as fast as it decodes.
class SoundDecoder {
public:
    // The encoded bytes, or else a URI GStreamer opens itself; an error fails without decoding.
    struct Input {
        QByteArray bytes;
        std::string uri;
        std::string error;
    };
    using Done = std::function<void(std::shared_ptr<const PcmSound> sound, const std::string& error)>;

    // Longer sounds fail: a stream that never ends would otherwise take all the memory.
    static constexpr std::size_t kMaxFrames = static_cast<std::size_t>(pcm::kRate) * 300;

    // UI thread. `done` runs once on it, in a later turn, unless cancelled before.
    static std::shared_ptr<SoundDecoder> start(Input input, Done done);
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    // UI thread: `done` never runs and the pipeline goes.
    void cancel();

    class Job;

private:
    explicit SoundDecoder(std::shared_ptr<Job> job) : _job(std::move(job)) {}
    std::shared_ptr<Job> _job;
};

}  // namespace kinlo
