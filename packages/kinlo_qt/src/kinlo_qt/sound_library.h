#pragma once

#include <QUrl>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kinlo_qt/pcm_sound.h"

namespace kinlo {

class SoundDecoder;

// The decoded sounds of the process, on the UI thread. Each is decoded once: the bundled ones stay,
// network ones are kept up to a byte budget, the least recently used going first. Players asking
// for a sound being decoded share that decode.
class SoundLibrary {
public:
    using Ready = std::function<void(std::shared_ptr<const PcmSound> sound, const std::string& error)>;

    static constexpr std::size_t kNetworkBudget = 16 * 1024 * 1024;

    static SoundLibrary& instance();

    // Starts decoding every bundled sound (once): the first cue then does not wait for its decode.
    void prepareBundled();
    // The sound if it is decoded already; else nothing, and `ready` runs in a later turn once it
    // is, or with the error.
    std::shared_ptr<const PcmSound> request(const QUrl& url, Ready ready);
    // Module stop: decodes in flight are given up, their waiters never called.
    void cancelDecodes();

    // Tests and measurements.
    std::size_t networkBytes() const { return _networkBytes; }
    int decodesInFlight() const;

private:
    struct Entry {
        std::shared_ptr<const PcmSound> sound;
        std::shared_ptr<SoundDecoder> decoder;
        std::vector<Ready> waiters;
        bool bundled = false;
        std::uint64_t lastUse = 0;
    };

    SoundLibrary() = default;
    void decode(const std::string& key, const QUrl& url);
    void decoded(const std::string& key, std::shared_ptr<const PcmSound> sound, const std::string& error);
    void trim();

    std::map<std::string, Entry> _entries;
    std::size_t _networkBytes = 0;
    std::uint64_t _uses = 0;
    bool _bundledPrepared = false;
};

}  // namespace kinlo
