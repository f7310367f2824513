/*
 * Drives the presentation logic of four assessment input controls directly, without creating any
 * view. Each control gets its choices or a video name plus a callback, and the tests then send it
 * the events a view would send. Reports collects the strings passed to the callback, so a test can
 * check both what was reported and that nothing extra was. Out-of-range input and events that come
 * before a control is ready are covered beside the normal path.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "kinlo_components/features/assessment/presentation/input_controls.h"

namespace kinlo {
namespace {

// Numbering starts at 1 while the controls are indexed from 0, so index 1 holds id 102, value "v2"
// and image "2.png". The expected strings below depend on this offset.
std::vector<AvailableAssessmentValue> values(int count) {
    std::vector<AvailableAssessmentValue> out;
    for (int i = 1; i <= count; ++i)
        out.push_back({.id = 100 + i, .description = "Level " + std::to_string(i), .assessmentId = 1,
                       .value = "v" + std::to_string(i), .assessmentValueImage = std::to_string(i) + ".png"});
    return out;
}

struct Reports {
    std::vector<std::string> seen;
    // The lambda captures this, so the Reports object must stay in place and outlive the control.
    // The tests declare it before the control, which destroys it afterwards.
    ValueChanged callback() {
        return [this](const std::string& value) { seen.push_back(value); };
    }
};

TEST(DropDownValues, OpeningAPanelSelectsItsValueAndClosingChangesNothing) {
    Reports reports;
    DropDownValues control(values(3), reports.callback());
    EXPECT_EQ(control.selectedId(), std::nullopt);
    EXPECT_TRUE(control.canTapHeader(0));

    control.expansionChanged(1, true);
    EXPECT_EQ(reports.seen, std::vector<std::string>{"v2"});
    EXPECT_EQ(control.selectedId(), 102);
    EXPECT_TRUE(control.isOpen(1));
    // An open panel's header cannot be tapped, so the user moves away by opening another panel.
    EXPECT_FALSE(control.canTapHeader(1));
    EXPECT_TRUE(control.canTapHeader(0));
    EXPECT_EQ(control.panelColor(1), DropDownValues::kSelectedColor);
    EXPECT_EQ(control.panelColor(0), DropDownValues::kOtherColor);

    control.expansionChanged(1, false);
    // Index 7 lies beyond the three values. Neither this event nor the closing before it may add a
    // second report.
    control.expansionChanged(7, true);
    EXPECT_EQ(reports.seen, std::vector<std::string>{"v2"});
    control.expansionChanged(2, true);
    EXPECT_FALSE(control.isOpen(1));
    EXPECT_EQ(reports.seen, (std::vector<std::string>{"v2", "v3"}));
    EXPECT_EQ(DropDownValues::elevation(false), 3);
    EXPECT_EQ(DropDownValues::elevation(true), 0);
}

TEST(MultipleChoiceValues, PressReportsAndThePreselectionIsSilent) {
    Reports reports;
    MultipleChoiceValues control(values(3), "clip.mp4", reports.callback(), std::string("v3"));
    EXPECT_EQ(control.selectedIndex(), 2u);
    EXPECT_TRUE(reports.seen.empty());
    EXPECT_EQ(control.columns(), 2);
    control.press(0);
    // Index 9 matches no choice, so the press must leave "v1" as the only report and index 0
    // selected.
    control.press(9);
    EXPECT_EQ(reports.seen, std::vector<std::string>{"v1"});
    EXPECT_TRUE(control.isSelected(0));

    // An empty preselection and one that matches no value both leave the selection unset. With no
    // video the layout drops from two columns to one.
    MultipleChoiceValues noVideo(values(2), "", nullptr, std::string(""));
    EXPECT_EQ(noVideo.columns(), 1);
    EXPECT_EQ(noVideo.selectedIndex(), std::nullopt);
    EXPECT_EQ(MultipleChoiceValues(values(2), "", nullptr, std::string("other")).selectedIndex(), std::nullopt);
}

struct SliderCase {
    std::string name;
    // Position on a scale that starts at 1; it may be fractional or outside the range.
    double releasedAt;
    std::string reported;
    std::string image;
};

class DiscreteSlider : public ::testing::TestWithParam<SliderCase> {};

// The release position is truncated, not rounded, and limited to the ends: 2.6 gives position 2
// and "v2", 7.5 gives "v3", and -2 gives "v1".
TEST_P(DiscreteSlider, ReportsTheValueAtTheTruncatedPosition) {
    Reports reports;
    DiscreteSliderValues control(values(3), reports.callback());
    // The slider starts on the first value and shows its image, but reports nothing until a drag
    // ends.
    EXPECT_EQ(control.position(), 1);
    EXPECT_EQ(control.image(), "1.png");
    EXPECT_TRUE(reports.seen.empty());
    control.dragEnded(GetParam().releasedAt);
    EXPECT_EQ(reports.seen, std::vector<std::string>{GetParam().reported});
    EXPECT_EQ(control.image(), GetParam().image);
}

INSTANTIATE_TEST_SUITE_P(Positions, DiscreteSlider,
                         ::testing::Values(SliderCase{"First", 1, "v1", "1.png"},
                                           SliderCase{"BetweenTwoAndThree", 2.6, "v2", "2.png"},
                                           SliderCase{"Last", 3, "v3", "3.png"},
                                           SliderCase{"PastTheEnd", 7.5, "v3", "3.png"},
                                           SliderCase{"BeforeTheStart", -2, "v1", "1.png"}),
                         [](const auto& info) { return info.param.name; });

TEST(DiscreteSliderValues, WithoutValuesNothingCanBeAnswered) {
    Reports reports;
    DiscreteSliderValues control({}, reports.callback());
    EXPECT_FALSE(control.available());
    EXPECT_EQ(control.image(), "");
    control.dragEnded(1);
    EXPECT_TRUE(reports.seen.empty());
    // The gap switches at exactly 670: that width already gets 48, one less gets 0.
    EXPECT_EQ(DiscreteSliderValues::gap(670), 48);
    EXPECT_EQ(DiscreteSliderValues::gap(669), 0);
}

TEST(VideoSliderValues, ReportsWholeSecondsOnceThePlayerIsReady) {
    Reports reports;
    VideoSliderValues control("clip.mp4", reports.callback());
    // The length is unknown before playerReady, so a drag gives no answer and no report.
    EXPECT_EQ(control.dragEnded(3), std::nullopt);
    // A length of 14.9 becomes a maximum of 14, so a drag to 99 later reports "14".
    control.playerReady(14.9);
    EXPECT_EQ(control.maximum(), 14);
    EXPECT_EQ(control.dragEnded(12.7), 12);
    EXPECT_EQ(control.dragEnded(0), 0);
    EXPECT_EQ(control.dragEnded(99), 14);
    // NaN has no place in the range, and converting it to an integer is undefined in C++. It must
    // be refused, leaving the position at 14 from the previous drag.
    EXPECT_EQ(control.dragEnded(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(reports.seen, (std::vector<std::string>{"12", "0", "14"}));
    EXPECT_EQ(control.position(), 14);
}

TEST(VideoSliderValues, AVideoThatCannotPlayLeavesItUnanswerable) {
    Reports reports;
    VideoSliderValues control("broken.mp4", reports.callback());
    control.playerFailed();
    EXPECT_EQ(control.phase(), VideoSliderValues::Phase::failed);
    EXPECT_EQ(control.dragEnded(2), std::nullopt);
    EXPECT_TRUE(reports.seen.empty());
}

}  // namespace
}  // namespace kinlo
