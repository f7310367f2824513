#include "kinlo_runtime/audio_playlist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_testing/fake_audio_player.h"

namespace kinlo {
namespace {

using Calls = std::vector<std::string>;

class AudioPlaylistTest : public ::testing::Test {
protected:
    AudioPlaylistTest() {
        factory.failLoadsOf("http://127.0.0.1:9/unreachable.mp3");
        player = std::make_unique<AudioPlaylistPlayer>(factory.create());
        fake = factory.created.back();
    }

    void attach() {
        auto attached = player->setAudioSource(playlist);
        startDetached(std::move(attached), [this](Outcome<void> outcome) { attachedOk = outcome.ok(); });
    }
    void add(AudioSource item) {
        auto added = playlist->add(std::move(item));
        startDetached(std::move(added));
    }

    ManualScheduler scheduler;
    FakeAudioPlayerFactory factory{scheduler};
    std::shared_ptr<AudioPlaylist> playlist = std::make_shared<AudioPlaylist>();
    std::unique_ptr<AudioPlaylistPlayer> player;
    FakeAudioPlayer* fake = nullptr;
    bool attachedOk = false;
};

TEST_F(AudioPlaylistTest, PlayAskedBeforeAnyItemStartsEachItemAsItIsAdded) {
    player->play();
    attach();
    EXPECT_TRUE(attachedOk);
    EXPECT_EQ(fake->takeCalls(), Calls{});
    add(AudioSource::url("http://host/name.mp3"));
    EXPECT_EQ(fake->takeCalls(), (Calls{"load url:http://host/name.mp3", "play"}));
    fake->finish();
    scheduler.runPending();
    EXPECT_EQ(player->currentIndex(), 1u);
    EXPECT_EQ(fake->takeCalls(), Calls{});
    // Everything has played; a later item still plays, since play was asked for.
    add(AudioSource::asset("assets/audio/audio-half-way.mp3"));
    EXPECT_EQ(fake->takeCalls(), (Calls{"load asset:assets/audio/audio-half-way.mp3", "play"}));
}

TEST_F(AudioPlaylistTest, AdvancesAtTheEndOfEachItemInOrder) {
    attach();
    add(AudioSource::url("http://host/a.mp3"));
    add(AudioSource::url("http://host/b.mp3"));
    add(AudioSource::asset("assets/audio/audio-countdown.mp3"));
    player->play();
    for (int i = 0; i < 3; ++i) {
        fake->finish();
        scheduler.runPending();
    }
    EXPECT_EQ(fake->takeCalls(), (Calls{"load url:http://host/a.mp3", "play", "load url:http://host/b.mp3", "play",
                                        "load asset:assets/audio/audio-countdown.mp3", "play"}));
    EXPECT_EQ(player->currentIndex(), 3u);
    EXPECT_TRUE(player->playing());
}

TEST_F(AudioPlaylistTest, EmptyAndFailingUrlItemsAreSkippedAndTheRestPlays) {
    attach();
    add(AudioSource::url(""));
    add(AudioSource::url("http://127.0.0.1:9/unreachable.mp3"));
    add(AudioSource::url(""));
    add(AudioSource::asset("assets/audio/audio-half-way.mp3"));
    player->play();
    scheduler.advance(Milliseconds(100));
    EXPECT_EQ(fake->takeCalls(), (Calls{"load url:http://127.0.0.1:9/unreachable.mp3", "play",
                                        "load asset:assets/audio/audio-half-way.mp3", "play"}));
    EXPECT_EQ(player->currentIndex(), 3u);
    EXPECT_TRUE(fake->playing());
}

TEST_F(AudioPlaylistTest, SeekToAnAppendedItemInterruptsTheCurrentOne) {
    attach();
    add(AudioSource::url("http://host/tip.mp3"));
    player->play();
    fake->takeCalls();
    add(AudioSource::asset("assets/audio/audio-half-way.mp3"));
    EXPECT_EQ(fake->takeCalls(), Calls{}) << "appending alone does not interrupt";
    player->seek(playlist->size() - 1);
    EXPECT_EQ(fake->takeCalls(), (Calls{"pause", "load asset:assets/audio/audio-half-way.mp3", "play"}));
}

TEST_F(AudioPlaylistTest, AFailureOfASoundNoLongerLoadedDoesNotSkipTheNextOne) {
    attach();
    add(AudioSource::url("http://127.0.0.1:9/unreachable.mp3"));
    add(AudioSource::asset("assets/audio/audio-countdown.mp3"));
    player->play();
    player->seek(1);
    scheduler.advance(Milliseconds(100));
    EXPECT_EQ(player->currentIndex(), 1u);
    EXPECT_EQ(fake->loaded, AudioSource::asset("assets/audio/audio-countdown.mp3"));
    EXPECT_TRUE(fake->playing());
}

TEST_F(AudioPlaylistTest, SeekToTheLoadedItemRewindsWithoutReloading) {
    attach();
    add(AudioSource::url("http://host/name.mp3"));
    player->play();
    fake->takeCalls();
    player->seek(0);
    EXPECT_EQ(fake->takeCalls(), Calls{"seekToStart"});
}

TEST_F(AudioPlaylistTest, StopKeepsTheItemAndPlayGoesOnWithIt) {
    attach();
    add(AudioSource::url("http://host/name.mp3"));
    add(AudioSource::url("http://host/tip.mp3"));
    player->play();
    player->stop();
    EXPECT_FALSE(player->playing());
    player->play();
    EXPECT_EQ(fake->takeCalls(), (Calls{"load url:http://host/name.mp3", "play", "pause", "play"}));
    EXPECT_EQ(player->currentIndex(), 0u);
}

TEST_F(AudioPlaylistTest, ClearSilencesTheCurrentItemAndTheNextAddedPlaysFromTheStart) {
    attach();
    add(AudioSource::url("http://host/name.mp3"));
    add(AudioSource::url("http://host/tip.mp3"));
    player->play();
    fake->finish();
    scheduler.runPending();
    fake->takeCalls();
    playlist->clear();
    add(AudioSource::url("http://host/tip.mp3"));
    EXPECT_EQ(fake->takeCalls(), (Calls{"pause", "load url:http://host/tip.mp3", "play"}));
    EXPECT_EQ(player->currentIndex(), 0u);
}

TEST_F(AudioPlaylistTest, DisposedItRefusesAPlaylistAndIgnoresCalls) {
    player->dispose();
    attach();
    EXPECT_FALSE(attachedOk);
    player->play();
    player->seek(0);
    EXPECT_EQ(fake->takeCalls(), Calls{"dispose"});
    add(AudioSource::url("http://host/name.mp3"));
    EXPECT_EQ(fake->takeCalls(), Calls{});
}

}  // namespace
}  // namespace kinlo
