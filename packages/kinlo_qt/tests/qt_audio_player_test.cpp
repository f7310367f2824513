#include "kinlo_qt/qt_audio_player.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "event_loop.h"
#include "kinlo_qt/gst_runtime.h"
#include "kinlo_qt/sound_library.h"
#include "kinlo_qt/sound_output.h"
#include "kinlo_runtime/audio_playlist.h"
#include "media_server.h"
#include "timing.h"

// Leaks of GLib, not ours: it allocates at library load, and each pipeline that stopped on an error
// leaves a block of GObject's own, allocated while the bin frees the messages it kept (on the teardown
// thread, after our last reference went). The slow unwinder sees through their frames to match.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:_dl_init\nleak:gst_structure_free\n"; }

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

    const QtAudioPlayer& platform() const { return _player; }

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

// The output and the decodes are torn down before the process's statics go.
class DrainAtExit : public ::testing::Environment {
public:
    void TearDown() override { QtAudioPlayer::drain(); }
};
const auto* const drainAtExit = ::testing::AddGlobalTestEnvironment(new DrainAtExit);

class QtAudioPlayerTest : public ::testing::Test {
protected:
    QtAudioPlayerTest() { testApplication(); }
    // Disposed players are deleted in a later turn: before the next test, not at exit.
    ~QtAudioPlayerTest() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A playlist player over a listening QtAudioPlayer, with its playlist attached.
    struct Listened {
        ListeningPlayer* heard;
        std::unique_ptr<AudioPlaylistPlayer> player;
        std::shared_ptr<AudioPlaylist> playlist;
    };
    Listened attachedPlaylist() {
        auto listening = std::make_unique<ListeningPlayer>();
        ListeningPlayer* heard = listening.get();
        auto player = std::make_unique<AudioPlaylistPlayer>(std::move(listening));
        auto playlist = std::make_shared<AudioPlaylist>();
        auto attached = player->setAudioSource(playlist);
        awaitTask(std::move(attached));
        return {heard, std::move(player), std::move(playlist)};
    }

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
    Listened listened = attachedPlaylist();
    ListeningPlayer& heard = *listened.heard;
    AudioPlaylistPlayer& player = *listened.player;
    std::shared_ptr<AudioPlaylist> playlist = listened.playlist;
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
    Listened listened = attachedPlaylist();
    ListeningPlayer& heard = *listened.heard;
    AudioPlaylistPlayer& player = *listened.player;
    std::shared_ptr<AudioPlaylist> playlist = listened.playlist;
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

using namespace std::chrono_literals;

const std::string kHalfWay = "assets/audio/audio-half-way.mp3";
const std::string kCountdown = "assets/audio/audio-countdown.mp3";
const std::string kWelcome = "assets/audio/audio-welcome.mp3";
const std::string kComplete = "assets/audio/audio-complete.mp3";

long long msBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// The longest the UI thread went without a turn of its event loop while this watched: a 5 ms
// timer's longest gap between two ticks.
class TurnWatch {
public:
    TurnWatch() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(5);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const auto now = SteadyClock::now();
            _longest = std::max(_longest, now - _last);
            _last = now;
        });
        _timer.start();
    }
    long long longestMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(_longest).count(); }

private:
    QTimer _timer;
    SteadyClock::time_point _last = SteadyClock::now();
    SteadyClock::duration _longest{};
};

// Until `done()` holds of what the mixer's thread sets, which posts nothing to wake the loop.
template <class Done>
void pollUntil(Done done, std::chrono::milliseconds guard) {
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.start(1);
    runEventLoopUntil(done, guard);
}

// A screen's cues come long after it opened: measurements of play start once the bundled sounds
// are decoded (from the first player on) and the output plays in time (a sound server may take
// a while to start its stream: PulseAudio's null sink, idle, takes 2 s).
void awaitOutput() {
    runEventLoopUntil([] { return SoundLibrary::instance().decodesInFlight() == 0; }, 20s);
    pollUntil([] { return SoundOutput::instance().framesTaken() >= pcm::kRate / 5; }, 10s);
}

// The exercise's two cues can come in one turn (a short exercise reaches half-way at 3 s left):
// the UI thread goes on, and both are heard, half-way first, each for its own length.
TEST_F(QtAudioPlayerTest, TwoCuesAppendedInOneTurnPlayInOrderWithoutHoldingTheUiThread) {
    Listened listened = attachedPlaylist();
    ListeningPlayer& heard = *listened.heard;
    AudioPlaylistPlayer& player = *listened.player;
    std::shared_ptr<AudioPlaylist> playlist = listened.playlist;
    awaitOutput();
    player.play();
    TurnWatch watch;
    QTimer::singleShot(0, [&] {
        auto halfWay = playlist->add(AudioSource::asset(kHalfWay));
        auto countdown = playlist->add(AudioSource::asset(kCountdown));
    });
    runEventLoopUntil([&] { return player.currentIndex() == 2; }, 15s);

    if (timingsChecked()) {
        EXPECT_LT(watch.longestMs(), 50) << "the UI thread was held";
    }
    EXPECT_EQ(whats(heard.events), (std::vector<std::string>{"ended " + kHalfWay, "ended " + kCountdown})) << timeline(heard);
    ASSERT_EQ(heard.loads.size(), 2u);
    // 0.86 s and 3.87 s long.
    const long long halfWay = msBetween(heard.loads[0].at, heard.events[0].at);
    const long long countdown = msBetween(heard.loads[1].at, heard.events[1].at);
    EXPECT_GE(halfWay, 700) << timeline(heard);
    EXPECT_LE(halfWay, 1200) << timeline(heard);
    EXPECT_GE(countdown, 3600) << timeline(heard);
    EXPECT_LE(countdown, 4300) << timeline(heard);
}

// What the exercise player does when its two cues fall on one second: append the half-way sound,
// jump to it and play, then the same with the countdown. The jump to the countdown comes before
// the half-way sound was heard: both sound, half-way first, and only the countdown's end is news.
TEST_F(QtAudioPlayerTest, TwoCuesJumpedToInOneTurnAreBothHeard) {
    Listened listened = attachedPlaylist();
    ListeningPlayer& heard = *listened.heard;
    AudioPlaylistPlayer& player = *listened.player;
    std::shared_ptr<AudioPlaylist> playlist = listened.playlist;
    awaitOutput();
    const std::uint64_t startedBefore = SoundOutput::instance().voicesStarted();
    TurnWatch watch;
    SteadyClock::time_point turn;
    QTimer::singleShot(0, [&] {
        turn = SteadyClock::now();
        for (const std::string& cue : {kHalfWay, kCountdown}) {
            auto added = playlist->add(AudioSource::asset(cue));
            (void)added;
            player.seek(playlist->size() - 1);
            player.play();
        }
    });
    pollUntil([&] { return SoundOutput::instance().voicesStarted() - startedBefore >= 2; }, 5s);
    const auto bothStarted = SteadyClock::now();
    runEventLoopUntil([&] { return player.currentIndex() == 2; }, 15s);

    if (timingsChecked()) {
        EXPECT_LT(msBetween(turn, bothStarted), 50) << "both start at once";
        EXPECT_LT(watch.longestMs(), 50) << "the UI thread was held";
    }
    EXPECT_EQ(whats(heard.events), (std::vector<std::string>{"ended " + kCountdown})) << timeline(heard);
    EXPECT_EQ(SoundOutput::instance().voicesStarted() - startedBefore, 2u);
}

// A cue is heard the moment it starts: its decoded sound opens with the tone, not with the
// silence an mp3 encoder puts before it.
TEST_F(QtAudioPlayerTest, BundledCuesStartWithTheirSoundNotTheEncodersSilence) {
    for (const std::string& cue : {kHalfWay, kCountdown}) {
        SCOPED_TRACE(cue);
        std::shared_ptr<const PcmSound> sound;
        bool answered = false;
        sound = SoundLibrary::instance().request(bundledAssetUrl(cue), [&](std::shared_ptr<const PcmSound> s, const std::string&) {
            sound = std::move(s);
            answered = true;
        });
        if (!sound) runEventLoopUntil([&] { return answered; }, 10s);
        ASSERT_TRUE(sound);
        // The first 5 ms.
        const std::size_t first = std::min<std::size_t>(sound->samples.size(), pcm::kRate / 200 * pcm::kChannels);
        int loudest = 0;
        for (std::size_t i = 0; i < first; ++i) loudest = std::max(loudest, std::abs(static_cast<int>(sound->samples[i])));
        EXPECT_GT(loudest, 1000);
    }
}

// A restarted exercise rebuilds its playlist (clear, the spoken name and tip again, play), at any
// point of what played before: its first item is heard from its start to its end every time.
TEST_F(QtAudioPlayerTest, ARebuiltPlaylistPlaysItsFirstItemToItsEnd) {
    MediaServer server(KINLO_SOUNDS_DIR);
    const std::string name = server.url("/files/audio-welcome.mp3");
    const std::string tip = server.url("/files/audio-half-way.mp3");
    Listened listened = attachedPlaylist();
    ListeningPlayer& heard = *listened.heard;
    AudioPlaylistPlayer& player = *listened.player;
    std::shared_ptr<AudioPlaylist> playlist = listened.playlist;
    // Rebuilt while the name plays (cut short, not heard to its end), and while the tip plays.
    const bool cutShort[] = {false, true, false, true, true, false, false};
    for (std::size_t round = 0; round < std::size(cutShort); ++round) {
        SCOPED_TRACE(round);
        playlist->clear();
        add(*playlist, AudioSource::url(name));
        add(*playlist, AudioSource::url(tip));
        player.play();
        const std::size_t before = heard.events.size();
        const auto rebuilt = SteadyClock::now();
        if (cutShort[round]) {
            spin(300ms);
            EXPECT_EQ(heard.events.size(), before) << timeline(heard);
            continue;
        }
        runEventLoopUntil([&] { return heard.events.size() > before; }, 10s);
        EXPECT_EQ(heard.events[before].what, "ended " + name) << timeline(heard);
        // 1.18 s long.
        EXPECT_GE(msBetween(rebuilt, heard.events[before].at), 1000) << timeline(heard);
    }
}

// A cue starts within 50 ms of play: the time from play() to the mixer handing its first sample to
// the output, for each bundled sound, loaded and played at once as the playlist does, and again.
TEST_F(QtAudioPlayerTest, ABundledSoundStartsWithin50msOfPlay) {
    QtAudioPlayer player;
    awaitOutput();
    long long worst = 0;
    for (const std::string& sound : {kHalfWay, kCountdown, kWelcome, kComplete, kHalfWay}) {
        SCOPED_TRACE(sound);
        const auto asked = SteadyClock::now();
        player.load(AudioSource::asset(sound));
        player.play();
        pollUntil([&] { return player.startedAt().has_value(); }, 5s);
        worst = std::max(worst, msBetween(asked, *player.startedAt()));
        spin(200ms);
        // Back to its start while playing, as a seek to the loaded item does.
        const auto seeked = SteadyClock::now();
        player.seekToStart();
        pollUntil([&] { return player.startedAt().has_value(); }, 5s);
        worst = std::max(worst, msBetween(seeked, *player.startedAt()));
        spin(50ms);
    }
    RecordProperty("worst_start_ms", static_cast<int>(worst));
    EXPECT_LE(worst, 50);
}

// Each way a spoken sound from the backend cannot play is reported once, as a failure with a
// message; the same player then plays the next sound to its end.
TEST_F(QtAudioPlayerTest, ANetworkSoundThatCannotPlayFailsOnceAndThePlayerGoesOn) {
    MediaServer server(KINLO_SOUNDS_DIR);
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"answers 404", server.url("/missing")},
        {"unreachable", "http://127.0.0.1:9/unreachable.mp3"},
        {"not audio", server.url("/media/noise.mp3?size=40000")},
        {"empty body", server.url("/media/empty.mp3?size=0")},
        {"no such host", "http://kinlo-no-such-host.invalid/a.mp3"},
        {"not a URL", "::not a url"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QtAudioPlayer player;
        std::vector<std::pair<AudioPlayer::Event, std::string>> events;
        player.setOnEvent([&](AudioPlayer::Event e, const std::string& error) { events.emplace_back(e, error); });
        player.load(AudioSource::url(c.url));
        player.play();
        runEventLoopUntil([&] { return !events.empty(); }, 20s);
        spin(300ms);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].first, AudioPlayer::Event::failed);
        EXPECT_FALSE(events[0].second.empty());
        player.load(AudioSource::asset(kHalfWay));
        player.play();
        runEventLoopUntil([&] { return events.size() == 2; }, 10s);
        EXPECT_EQ(events[1].first, AudioPlayer::Event::ended);
    }
}

// A network sound is fetched and decoded once: players asking for it while it decodes share that
// decode, and a later one plays it from memory, at once.
TEST_F(QtAudioPlayerTest, PlayersAskingForOneNetworkSoundShareOneDecode) {
    MediaServer server(KINLO_SOUNDS_DIR);
    const auto endsOf = [](std::vector<std::unique_ptr<QtAudioPlayer>>& players, const std::string& url) {
        int ended = 0;
        for (auto& player : players) {
            player->setOnEvent([&](AudioPlayer::Event e, const std::string&) { ended += e == AudioPlayer::Event::ended ? 1 : 0; });
            player->load(AudioSource::url(url));
            player->play();
        }
        runEventLoopUntil([&] { return ended == static_cast<int>(players.size()); }, 10s);
    };
    // What one decode of it asks of the server.
    std::vector<std::unique_ptr<QtAudioPlayer>> alone;
    alone.push_back(std::make_unique<QtAudioPlayer>());
    endsOf(alone, server.url("/files/audio-welcome.mp3"));
    const int oneDecode = server.requests("/files/audio-welcome.mp3");
    ASSERT_GE(oneDecode, 1);

    std::vector<std::unique_ptr<QtAudioPlayer>> three;
    for (int i = 0; i < 3; ++i) three.push_back(std::make_unique<QtAudioPlayer>());
    endsOf(three, server.url("/files/audio-half-way.mp3"));
    EXPECT_EQ(server.requests("/files/audio-half-way.mp3"), oneDecode);

    QtAudioPlayer later;
    const auto asked = SteadyClock::now();
    later.load(AudioSource::url(server.url("/files/audio-half-way.mp3")));
    later.play();
    pollUntil([&] { return later.startedAt().has_value(); }, 5s);
    if (timingsChecked()) {
        EXPECT_LE(msBetween(asked, *later.startedAt()), 50);
    }
    EXPECT_EQ(server.requests("/files/audio-half-way.mp3"), oneDecode);
}

// Screens come and go at any moment: hundreds of players, each disposed at a random time while
// its sound decodes or plays (some inside their own event, some reloaded first), bundled and
// network sounds, new and shared ones. Nothing is left, and nothing crashes.
TEST_F(QtAudioPlayerTest, PlayersDisposedAtRandomMomentsLeaveNothingBehind) {
    MediaServer server(KINLO_SOUNDS_DIR);
    const std::vector<AudioSource> shared = {
        AudioSource::asset(kHalfWay),
        AudioSource::asset(kCountdown),
        AudioSource::asset(kWelcome),
        AudioSource::url(server.url("/files/audio-welcome.mp3")),
        AudioSource::url(server.url("/missing")),
        AudioSource::url(server.url("/media/noise.mp3?size=20000")),
    };
    constexpr int kPlayers = 300;
    std::mt19937 random(20240611);
    std::vector<std::unique_ptr<QtAudioPlayer>> players;
    int made = 0;
    int disposed = 0;
    const auto sourceFor = [&](int index) {
        // One in four is a network sound no one asked for yet: it is still decoding when disposed.
        if (random() % 4 == 0) return AudioSource::url(server.url("/files/audio-half-way.mp3?n=" + std::to_string(index)));
        return shared[random() % shared.size()];
    };
    QTimer maker;
    maker.setInterval(10);
    QObject::connect(&maker, &QTimer::timeout, [&] {
        if (made == kPlayers) return maker.stop();
        auto player = std::make_unique<QtAudioPlayer>();
        QtAudioPlayer* p = player.get();
        players.push_back(std::move(player));
        const int index = made++;
        const bool insideEvent = random() % 4 == 0;
        const auto life = std::chrono::milliseconds(random() % 1500);
        p->setOnEvent([&, p, insideEvent](AudioPlayer::Event, const std::string&) {
            if (insideEvent) {
                p->dispose();
                ++disposed;
            }
        });
        p->load(sourceFor(index));
        if (random() % 2 == 0) p->play();
        if (random() % 3 == 0) {
            QTimer::singleShot(std::chrono::milliseconds(random() % 300), [&, p, index] {
                p->load(sourceFor(index + kPlayers));
                p->play();
            });
        }
        QTimer::singleShot(life, [&, p] {
            if (p->disposed()) return;
            p->dispose();
            ++disposed;
        });
    });
    maker.start();
    runEventLoopUntil([&] { return disposed == kPlayers; }, 60s);
    EXPECT_EQ(QtAudioPlayer::liveMediaPlayers(), 0);
    // Past the last reload; deleted with late events of theirs still queued.
    spin(300ms);
    players.clear();
    spin(50ms);
    QtAudioPlayer::drain();
    EXPECT_EQ(SoundLibrary::instance().decodesInFlight(), 0);
    EXPECT_EQ(gst::retiredPending(), 0);
}

}  // namespace
}  // namespace kinlo
