#include "kinlo_qt/qt_audio_player.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "event_loop.h"
#include "kinlo_runtime/audio_playlist.h"
#include "media_server.h"

// Leaks of the media stack's one-time set-up, not ours: GStreamer's PulseAudio device provider keeps
// the context of its failed connection (no sound server here) in Qt's media integration singleton,
// GLib allocates at library load, and GStreamer keeps a small block freeing the audio sink of
// Qt's audio output (its destructor ran: our objects are gone). The slow unwinder sees through their frames to match.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:gst_device_provider_get_devices\nleak:_dl_init\nleak:QGstreamerAudioOutput::~QGstreamerAudioOutput\n";
}

namespace kinlo {
namespace {

using SteadyClock = std::chrono::steady_clock;

// What the platform player reported, in order: "ended <location>" or "failed <location>", and when.
struct Heard {
    std::string what;
    SteadyClock::time_point at;
};

// Passes every call to a QtAudioPlayer and notes its events with the location they were for.
class ListeningPlayer final : public AudioPlayer {
public:
    ListeningPlayer() { _player.setOnEvent([this](Event e, const std::string& error) { onEvent(e, error); }); }
    void load(AudioSource source) override {
        _location = source.location;
        loads.push_back({_location, SteadyClock::now()});
        _player.load(std::move(source));
    }
    void play() override { _player.play(); }
    void pause() override { _player.pause(); }
    void seekToStart() override { _player.seekToStart(); }
    bool playing() const override { return _player.playing(); }
    void setOnEvent(OnEvent onEvent) override { _onEvent = std::move(onEvent); }
    void dispose() override { _player.dispose(); }
    bool disposed() const override { return _player.disposed(); }

    std::vector<Heard> loads;
    std::vector<Heard> events;

private:
    void onEvent(Event event, const std::string& error) {
        events.push_back({(event == Event::ended ? "ended " : "failed ") + _location, SteadyClock::now()});
        if (event == Event::failed) {
            EXPECT_FALSE(error.empty());
        }
        if (_onEvent) _onEvent(event, error);
    }
    QtAudioPlayer _player;
    std::string _location;
    OnEvent _onEvent;
};

// Loads and events in time order, in ms from the first load, for failure messages.
std::string timeline(const ListeningPlayer& heard) {
    if (heard.loads.empty()) return "nothing loaded";
    std::vector<std::pair<SteadyClock::time_point, std::string>> all;
    for (const Heard& h : heard.loads) all.emplace_back(h.at, "load " + h.what);
    for (const Heard& h : heard.events) all.emplace_back(h.at, h.what);
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& [at, what] : all)
        out += std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(at - heard.loads.front().at).count()) +
               " ms: " + what + "\n";
    return out;
}

class QtAudioPlayerTest : public ::testing::Test {
protected:
    QtAudioPlayerTest() { testApplication(); }
    // Disposed players are deleted in a later turn: before the next test, not at exit.
    ~QtAudioPlayerTest() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void add(AudioPlaylist& playlist, AudioSource item) {
        auto added = playlist.add(std::move(item));
        awaitTask(std::move(added));
    }
};

// Runs the event loop for `duration` of wall time (media plays in real time).
void spin(std::chrono::milliseconds duration) {
    bool elapsed = false;
    QTimer::singleShot(duration, [&] { elapsed = true; });
    runEventLoopUntil([&] { return elapsed; });
}

std::vector<std::string> whats(const std::vector<Heard>& heard) {
    std::vector<std::string> out;
    for (const Heard& h : heard) out.push_back(h.what);
    return out;
}

TEST_F(QtAudioPlayerTest, PlaylistPlaysAUrlAndABundledSoundToTheirEndSkippingWhatCannotPlay) {
    MediaServer server(KINLO_SOUNDS_DIR);
    const std::string welcome = server.url("/files/audio-welcome.mp3");
    const std::string missing = server.url("/missing");
    const std::string unreachable = "http://127.0.0.1:9/unreachable.mp3";
    auto listening = std::make_unique<ListeningPlayer>();
    ListeningPlayer& heard = *listening;
    AudioPlaylistPlayer player(std::move(listening));
    auto playlist = std::make_shared<AudioPlaylist>();
    auto attached = player.setAudioSource(playlist);
    awaitTask(std::move(attached));
    // Asked to play first, as the exercise player does: items start as they come.
    player.play();
    add(*playlist, AudioSource::url(welcome));
    add(*playlist, AudioSource::url(unreachable));
    add(*playlist, AudioSource::url(""));
    add(*playlist, AudioSource::url(missing));
    add(*playlist, AudioSource::asset("assets/audio/audio-half-way.mp3"));

    runEventLoopUntil([&] { return player.currentIndex() == playlist->size(); }, std::chrono::seconds(30));

    EXPECT_EQ(whats(heard.events), (std::vector<std::string>{"ended " + welcome, "failed " + unreachable,
                                                             "failed " + missing, "ended assets/audio/audio-half-way.mp3"}))
        << timeline(heard);
    EXPECT_GE(server.requests("/files/audio-welcome.mp3"), 1);
    ASSERT_EQ(heard.loads.size(), 4u) << "the empty URL is never loaded";
    // Played, not dropped: each sound took about its own length (1.1 s and 0.8 s).
    const auto took = [&](std::size_t load, std::size_t event) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(heard.events[event].at - heard.loads[load].at).count();
    };
    EXPECT_GE(took(0, 0), 900) << timeline(heard);
    EXPECT_GE(took(3, 3), 600) << timeline(heard);
}

TEST_F(QtAudioPlayerTest, StoppedTheSoundHoldsAndPlayGoesOnToItsEnd) {
    auto listening = std::make_unique<ListeningPlayer>();
    ListeningPlayer& heard = *listening;
    AudioPlaylistPlayer player(std::move(listening));
    auto playlist = std::make_shared<AudioPlaylist>();
    auto attached = player.setAudioSource(playlist);
    awaitTask(std::move(attached));
    add(*playlist, AudioSource::asset("assets/audio/audio-welcome.mp3"));
    player.play();
    spin(std::chrono::milliseconds(300));
    player.stop();
    // Longer than the whole sound (1.1 s): stopped, it does not reach its end.
    spin(std::chrono::milliseconds(1500));
    EXPECT_TRUE(heard.events.empty());
    player.play();
    runEventLoopUntil([&] { return player.currentIndex() == 1; });
    EXPECT_EQ(whats(heard.events), (std::vector<std::string>{"ended assets/audio/audio-welcome.mp3"}));
    EXPECT_EQ(heard.loads.size(), 1u) << "resumed, not reloaded";
}

// The controls before the first sound (the screen drives them as it builds) leave the first load
// playing as asked, to its end.
TEST_F(QtAudioPlayerTest, CallsBeforeTheFirstLoadLeaveItPlayingToItsEnd) {
    QtAudioPlayer player;
    std::vector<AudioPlayer::Event> events;
    player.setOnEvent([&](AudioPlayer::Event e, const std::string&) { events.push_back(e); });
    player.pause();
    player.seekToStart();
    player.play();
    EXPECT_TRUE(player.playing());
    player.load(AudioSource::asset("assets/audio/audio-half-way.mp3"));
    player.play();
    runEventLoopUntil([&] { return !events.empty(); }, std::chrono::seconds(10));
    EXPECT_EQ(events, (std::vector<AudioPlayer::Event>{AudioPlayer::Event::ended}));
    EXPECT_EQ(player.sourceUrl(), QUrl("qrc:/kinlo/assets/audio/audio-half-way.mp3"));
}

}  // namespace
}  // namespace kinlo
