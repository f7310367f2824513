/*
 * Turns sound URLs into decoded samples and caches them by URL text. A request either returns the
 * sound or leaves a callback on its entry; decode() starts the decoder, whose result comes back
 * through decoded(), which stores the sound or drops the entry, trims the cache and then calls the
 * waiters. Between calls an entry holds either a sound or a decoder, which cancelDecodes() relies
 * on. Nothing here takes a lock, so calls have to stay on one thread.
 */
#include "kinlo_qt/sound_library.h"

#include <QDir>
#include <QFile>

#include "kinlo_qt/sound_decoder.h"

namespace kinlo {

namespace {

const QString kBundledFolder = QStringLiteral(":/kinlo/assets/audio");

bool isBundled(const QUrl& url) { return url.scheme() == QLatin1String("qrc"); }

// Resources are read here: GStreamer cannot open qrc: URLs.
SoundDecoder::Input inputFor(const QUrl& url) {
    SoundDecoder::Input input;
    if (!isBundled(url)) {
        // Fully encoded, so a space in the path goes out as %20.
        input.uri = url.toString(QUrl::FullyEncoded).toStdString();
        return input;
    }
    // Qt opens a resource by a path that begins with a colon: qrc:/a/b.mp3 is read as :/a/b.mp3.
    QFile file(QLatin1Char(':') + url.path());
    if (!file.open(QIODevice::ReadOnly)) {
        input.error = "no such bundled sound: " + url.toString().toStdString();
        return input;
    }
    input.bytes = file.readAll();
    if (input.bytes.isEmpty()) input.error = "the bundled sound is empty: " + url.toString().toStdString();
    return input;
}

}  // namespace

SoundLibrary& SoundLibrary::instance() {
    // Never destroyed: decodes may still finish while the process's statics go.
    static auto* library = new SoundLibrary;
    return *library;
}

void SoundLibrary::prepareBundled() {
    if (_bundledPrepared) return;
    _bundledPrepared = true;
    const QStringList names = QDir(kBundledFolder).entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QUrl url(QStringLiteral("qrc:/kinlo/assets/audio/") + name);
        // The same text that request() makes its key from, so a player's later request finds this
        // entry.
        const std::string key = url.toString().toStdString();
        if (_entries.count(key) == 0) decode(key, url);
    }
}

std::shared_ptr<const PcmSound> SoundLibrary::request(const QUrl& url, Ready ready) {
    const std::string key = url.toString().toStdString();
    auto found = _entries.find(key);
    if (found == _entries.end()) {
        decode(key, url);
        found = _entries.find(key);
    }
    Entry& entry = found->second;
    entry.lastUse = ++_uses;
    if (entry.sound) return entry.sound;
    // The decode may be new or already running; either way the callback joins the entry's list.
    entry.waiters.push_back(std::move(ready));
    return nullptr;
}

void SoundLibrary::decode(const std::string& key, const QUrl& url) {
    Entry& entry = _entries[key];
    entry.bundled = isBundled(url);
    entry.lastUse = ++_uses;
    entry.decoder = SoundDecoder::start(inputFor(url), [this, key](std::shared_ptr<const PcmSound> sound, const std::string& error) {
        decoded(key, std::move(sound), error);
    });
}

void SoundLibrary::decoded(const std::string& key, std::shared_ptr<const PcmSound> sound, const std::string& error) {
    const auto found = _entries.find(key);
    // A result whose entry has been given up is dropped here.
    if (found == _entries.end()) return;
    // Taken first: a waiter may ask for sounds again, changing the entries.
    std::vector<Ready> waiters = std::move(found->second.waiters);
    found->second.decoder.reset();
    if (sound) {
        found->second.sound = sound;
        if (!found->second.bundled) _networkBytes += sound->bytes();
    } else {
        // Not kept: a sound that failed to come over the network may come the next time.
        _entries.erase(found);
    }
    trim();
    // This call holds its own reference, so the waiters get the sound even if trim() has just
    // evicted it, as happens to a network sound larger than the whole budget.
    for (Ready& ready : waiters) ready(sound, error);
}

void SoundLibrary::trim() {
    // With 10 MiB held and 8 MiB arriving, the total of 18 MiB exceeds 16, so the sound used
    // longest ago goes first.
    while (_networkBytes > kNetworkBudget) {
        auto oldest = _entries.end();
        for (auto it = _entries.begin(); it != _entries.end(); ++it) {
            if (it->second.bundled || !it->second.sound) continue;
            if (oldest == _entries.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
        }
        if (oldest == _entries.end()) return;
        // A player still holding it keeps its own reference.
        _networkBytes -= oldest->second.sound->bytes();
        _entries.erase(oldest);
    }
}

void SoundLibrary::cancelDecodes() {
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (it->second.sound) {
            ++it;
            continue;
        }
        it->second.decoder->cancel();
        it = _entries.erase(it);
    }
    // Bundled sounds given up are decoded again by the next player.
    _bundledPrepared = false;
}

int SoundLibrary::decodesInFlight() const {
    int count = 0;
    // decoded() resets the decoder, so one still set means a decode that has not finished.
    for (const auto& [key, entry] : _entries) count += entry.decoder ? 1 : 0;
    return count;
}

}  // namespace kinlo
