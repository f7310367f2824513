#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "kinlo_components/features/workout/domain/audio_settings.h"
#include "kinlo_view_testing/ui/view_harness.h"

namespace kinlo::testing {

// An audio settings dialog's rows, all on at first: tapped twice each, a row turns its own flag off
// and on again, `read` gives the settings it writes, and every row shows its flag. `alsoCheck` runs
// after each tap (settings the dialog must leave alone).
inline void expectEachRowFlipsItsOwnFlag(ViewHarness& ui, const std::function<AudioSettings()>& read,
                                         const std::function<void()>& alsoCheck = {}) {
    struct Row {
        const char* title;
        const char* objectName;
        bool AudioSettings::*flag;
    };
    const std::vector<Row> rows{{"Exercise Name", "audioNameRow", &AudioSettings::audioName},
                                {"Timing Cues", "timingCuesRow", &AudioSettings::timingCues},
                                {"Form Tips", "formTipsRow", &AudioSettings::formTips}};
    const AudioSettings allOn{.audioName = true, .timingCues = true, .formTips = true};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        AudioSettings off = allOn;
        off.*row.flag = false;
        for (const AudioSettings& expected : {off, allOn}) {
            ASSERT_TRUE(ui.tapText(row.title));
            EXPECT_TRUE(ui.waitFor([&] { return read() == expected; })) << read().toString();
            for (const Row& shownRow : rows)
                EXPECT_EQ(ui.findByObjectName(shownRow.objectName)->property("value").toBool(), expected.*shownRow.flag)
                    << shownRow.objectName;
            if (alsoCheck) alsoCheck();
        }
    }
}

}  // namespace kinlo::testing
