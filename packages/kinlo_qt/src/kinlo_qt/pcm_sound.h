#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kinlo {

// The one format every sound is decoded to and mixed in: the module's sounds are speech and short
// cues, recorded mono, so a second channel would only double the memory they take.
namespace pcm {
inline constexpr int kRate = 48000;
inline constexpr int kChannels = 1;
inline constexpr int kBytesPerFrame = 2 * kChannels;
inline constexpr const char* kCaps = "audio/x-raw,format=S16LE,rate=48000,channels=1,layout=interleaved";
}  // namespace pcm

// A decoded sound: interleaved S16 frames at pcm::kRate.
struct PcmSound {
    std::vector<std::int16_t> samples;

    std::size_t frames() const { return samples.size() / pcm::kChannels; }
    std::size_t bytes() const { return samples.size() * sizeof(std::int16_t); }
    std::chrono::milliseconds length() const {
        return std::chrono::milliseconds(static_cast<std::int64_t>(frames()) * 1000 / pcm::kRate);
    }
};

}  // namespace kinlo
