#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>

#include "kinlo_components/features/workout/presentation/audio_settings_controller.h"
#include "kinlo_runtime/manual_scheduler.h"

namespace kinlo {
namespace {

TEST(AudioSettingsRecord, CopiesWithChangesAndNamesItsFields) {
    const AudioSettings all;
    EXPECT_EQ(all.toString(), "AudioSettings(audioName: true, timingCues: true, formTips: true)");
    const AudioSettings changed = all.copyWith({.timingCues = false});
    EXPECT_EQ(changed, (AudioSettings{true, false, true}));
    EXPECT_EQ(changed.copyWith({}), changed);
    EXPECT_EQ(all.copyWith({.audioName = false, .formTips = false}).toString(),
              "AudioSettings(audioName: false, timingCues: true, formTips: false)");

    std::unordered_set<std::size_t> hashes;
    for (int bits = 0; bits < 8; ++bits)
        hashes.insert(
            std::hash<AudioSettings>{}(AudioSettings{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0}));
    EXPECT_EQ(hashes.size(), 8u);
}

struct Toggle {
    std::string name;
    std::function<void(AudioSettingsController&)> toggle;
    AudioSettings once;
};

class AudioSettingsToggles : public ::testing::TestWithParam<Toggle> {};

TEST_P(AudioSettingsToggles, FlipOneFlagAndBackAgain) {
    ManualScheduler scheduler;
    Container container(scheduler);
    auto& controller = container.read(audioSettingsControllerProvider.notifier());
    int changes = 0;
    Subscription watcher =
        container.listen(audioSettingsControllerProvider, [&](const AudioSettings&) { ++changes; });
    GetParam().toggle(controller);
    EXPECT_EQ(controller.state(), GetParam().once);
    GetParam().toggle(controller);
    EXPECT_EQ(controller.state(), AudioSettings{});
    EXPECT_EQ(changes, 2);
    watcher.reset();
    scheduler.runPending();
    // Kept with nobody watching.
    GetParam().toggle(controller);
    scheduler.runPending();
    EXPECT_EQ(container.read(audioSettingsControllerProvider), GetParam().once);
}

INSTANTIATE_TEST_SUITE_P(Operations, AudioSettingsToggles,
                         ::testing::Values(Toggle{"AudioName", [](auto& c) { c.setAudioName(); },
                                                  AudioSettings{false, true, true}},
                                           Toggle{"TimingCues", [](auto& c) { c.setTimingCues(); },
                                                  AudioSettings{true, false, true}},
                                           Toggle{"FormTips", [](auto& c) { c.setFormTips(); },
                                                  AudioSettings{true, true, false}}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kinlo
