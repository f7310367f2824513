#include "script.h"

#include <gtest/gtest.h>

namespace kinlo::host {
namespace {

using namespace std::chrono_literals;

Selector text(std::string value) { return {Selector::Kind::text, std::move(value)}; }
Selector name(std::string value) { return {Selector::Kind::objectName, std::move(value)}; }
Selector a11y(std::string value) { return {Selector::Kind::accessibleName, std::move(value)}; }
Selector contains(std::string value) { return {Selector::Kind::containedText, std::move(value)}; }

DragCommand drag(Target from, DragCommand::End end, Point point, int steps = DragCommand::kDefaultSteps) {
    return {std::move(from), end, point, steps};
}

struct CommandCase {
    std::string line;
    Command expected;
};

class ParseCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ParseCommand, ReadsTheLine) { EXPECT_EQ(parseCommand(GetParam().line), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Commands, ParseCommand,
    ::testing::Values(
        CommandCase{"tap text:kinlo Health Score", TapCommand{text("kinlo Health Score")}},
        CommandCase{"tap name:customBackButton", TapCommand{name("customBackButton")}},
        CommandCase{"  tap   text:SEE ALL  \r", TapCommand{text("SEE ALL")}},
        // Only the wait commands take a timeout: a tap text may end in a number.
        CommandCase{"tap text:Score 72", TapCommand{text("Score 72")}},
        CommandCase{"wait text:Health Score", WaitCommand{text("Health Score"), std::nullopt}},
        CommandCase{"wait text:Health Score 2500", WaitCommand{text("Health Score"), 2500ms}},
        CommandCase{"wait text:72", WaitCommand{text("72"), std::nullopt}},
        CommandCase{"wait text:\"Score 72\"", WaitCommand{text("Score 72"), std::nullopt}},
        CommandCase{"wait text:\"Score 72\" 300", WaitCommand{text("Score 72"), 300ms}},
        CommandCase{"wait name:seeAllButton 50", WaitCommand{name("seeAllButton"), 50ms}},
        CommandCase{"wait text:Movement\\nHealth Dashboard", WaitCommand{text("Movement\nHealth Dashboard"), {}}},
        CommandCase{"wait text:\"say \\\"hi\\\" \\\\ now\"", WaitCommand{text("say \"hi\" \\ now"), {}}},
        CommandCase{"waitgone text:SEE LESS", WaitGoneCommand{text("SEE LESS"), std::nullopt}},
        CommandCase{"waitgone name:loading 800", WaitGoneCommand{name("loading"), 800ms}},
        CommandCase{"expect-not text:Something went wrong.", ExpectNotCommand{text("Something went wrong.")}},
        CommandCase{"screenshot shots/health score.png", ScreenshotCommand{"shots/health score.png"}},
        CommandCase{"configure other.json", ConfigureCommand{"other.json"}},
        CommandCase{"sleep-frames 3", SleepFramesCommand{3}},
        CommandCase{"exit", ExitCommand{}},
        // Accessible names read like texts, in every command that takes an item.
        CommandCase{"tap a11y:Close", TapCommand{a11y("Close")}},
        CommandCase{"tap a11y:\"Health score 72 out of 100\"", TapCommand{a11y("Health score 72 out of 100")}},
        CommandCase{"wait a11y:Back 500", WaitCommand{a11y("Back"), 500ms}},
        CommandCase{"wait a11y:\"Step 2\" 500", WaitCommand{a11y("Step 2"), 500ms}},
        // A part of a text, likewise.
        CommandCase{"wait contains:Left", WaitCommand{contains("Left"), std::nullopt}},
        CommandCase{"wait contains:Right Side 2000", WaitCommand{contains("Right Side"), 2000ms}},
        CommandCase{"wait contains:\"Side 2\" 300", WaitCommand{contains("Side 2"), 300ms}},
        CommandCase{"waitgone contains:\"Left\"", WaitGoneCommand{contains("Left"), std::nullopt}},
        CommandCase{"tap contains:Hip Hinge", TapCommand{contains("Hip Hinge")}},
        CommandCase{"expect-not contains:went wrong", ExpectNotCommand{contains("went wrong")}},
        CommandCase{"drag contains:Neck by 0,-300", drag(contains("Neck"), DragCommand::End::by, {0, -300})},
        CommandCase{"double-tap text:kinlo Health Score", DoubleTapCommand{text("kinlo Health Score")}},
        CommandCase{"double-tap a11y:Close", DoubleTapCommand{a11y("Close")}},
        CommandCase{"drag name:slider by 120,0", drag(name("slider"), DragCommand::End::by, {120, 0})},
        CommandCase{"drag point:195,700 to 195,100 steps 30",
                    drag(Point{195, 700}, DragCommand::End::to, {195, 100}, 30)},
        CommandCase{"drag point:10.5,20 by -0.5,-300", drag(Point{10.5, 20}, DragCommand::End::by, {-0.5, -300})},
        // The trailing words are read from the end: the text itself may hold "to" or "by".
        CommandCase{"drag text:Go to the top by 0,-40 steps 2",
                    drag(text("Go to the top"), DragCommand::End::by, {0, -40}, 2)},
        CommandCase{"drag text:\"steps 3\" to 1,2", drag(text("steps 3"), DragCommand::End::to, {1, 2})},
        CommandCase{"drag a11y:Volume by 50,0", drag(a11y("Volume"), DragCommand::End::by, {50, 0})},
        CommandCase{"swipe up", SwipeCommand{Direction::up, std::nullopt}},
        CommandCase{"swipe down name:sheet", SwipeCommand{Direction::down, name("sheet")}},
        CommandCase{"swipe left text:Page one", SwipeCommand{Direction::left, text("Page one")}},
        CommandCase{"swipe right a11y:Gallery", SwipeCommand{Direction::right, a11y("Gallery")}},
        CommandCase{"tap-outside", TapOutsideCommand{}},
        CommandCase{"tap-outside name:kinloDialogBox", TapOutsideCommand{name("kinloDialogBox")}},
        CommandCase{"background", AppStateCommand{{AppState::inactive, AppState::suspended}}},
        CommandCase{"foreground", AppStateCommand{{AppState::active}}},
        CommandCase{"app-state inactive", AppStateCommand{{AppState::inactive}}},
        CommandCase{"app-state hidden", AppStateCommand{{AppState::hidden}}},
        CommandCase{"time-scale 20", TimeScaleCommand{20}},
        CommandCase{"time-scale 0.5", TimeScaleCommand{0.5}},
        CommandCase{"window-size 390x600", WindowSizeCommand{390, 600}}));

struct BadLineCase {
    std::string line;
    std::string reasonContains;
};

class RejectCommand : public ::testing::TestWithParam<BadLineCase> {};

TEST_P(RejectCommand, SaysWhy) {
    try {
        parseCommand(GetParam().line);
        FAIL() << "accepted: " << GetParam().line;
    } catch (const ScriptError& error) {
        EXPECT_NE(error.reason().find(GetParam().reasonContains), std::string::npos) << error.reason();
    }
}

INSTANTIATE_TEST_SUITE_P(
    BadLines, RejectCommand,
    ::testing::Values(BadLineCase{"press text:OK", "unknown command \"press\""},
                      BadLineCase{"tap", "expected text:<visible text>, contains:<part of a text>, name:<objectName> or a11y:"},
                      BadLineCase{"tap OK", "expected text:"}, BadLineCase{"tap text:", "needs a text"},
                      BadLineCase{"tap name:", "needs an objectName"},
                      BadLineCase{"tap name:two words", "no spaces"},
                      BadLineCase{"wait text:\"open", "not closed"},
                      BadLineCase{"wait text:\"a\" soon", "timeout must be a whole number"},
                      BadLineCase{"wait text:\"a\" 99999999999", "timeout must be a whole number"},
                      BadLineCase{"tap text:\"a\" b", "unexpected words"},
                      BadLineCase{"tap text:a\\q", "unknown escape \\q"},
                      BadLineCase{"tap text:a\\", "backslash ends the line"},
                      BadLineCase{"screenshot", "needs a file path"}, BadLineCase{"configure", "needs a file path"},
                      BadLineCase{"sleep-frames", "needs a number"}, BadLineCase{"sleep-frames 0", "at least 1"},
                      BadLineCase{"sleep-frames -2", "whole number"},
                      BadLineCase{"sleep-frames two", "whole number"}, BadLineCase{"exit now", "no arguments"},
                      BadLineCase{"tap a11y:", "a11y: needs a text"},
                      BadLineCase{"wait contains:", "contains: needs a text"},
                      BadLineCase{"wait contains:\"\" 300", "contains: needs a text"},
                      BadLineCase{"double-tap", "expected text:"},
                      BadLineCase{"drag name:slider", "needs \"to X,Y\" or \"by DX,DY\""},
                      BadLineCase{"drag name:slider up 3,4", "needs \"to X,Y\" or \"by DX,DY\""},
                      BadLineCase{"drag by 3,4", "needs where it starts"},
                      BadLineCase{"drag name:slider by 3", "the offset must be X,Y"},
                      BadLineCase{"drag name:slider by 3,x", "the offset must be a number"},
                      BadLineCase{"drag name:slider to 1e3,4", "the end point must be a number"},
                      BadLineCase{"drag name:slider to inf,4", "the end point must be a number"},
                      BadLineCase{"drag name:slider by 3,4 steps 0", "1 to 500 steps"},
                      BadLineCase{"drag name:slider by 3,4 steps 501", "1 to 500 steps"},
                      BadLineCase{"drag point:3 by 3,4", "a point must be X,Y"},
                      BadLineCase{"drag point:a,b by 3,4", "a point must be a number"},
                      BadLineCase{"swipe", "swipe needs up, down, left or right"},
                      BadLineCase{"swipe sideways", "swipe needs up, down, left or right"},
                      BadLineCase{"swipe up sheet", "expected text:"},
                      BadLineCase{"tap-outside box", "expected text:"},
                      BadLineCase{"background now", "background takes no arguments"},
                      BadLineCase{"foreground 1", "foreground takes no arguments"},
                      BadLineCase{"app-state", "app-state needs active, inactive, suspended or hidden"},
                      BadLineCase{"app-state asleep", "got \"asleep\""},
                      BadLineCase{"time-scale", "needs a factor"},
                      BadLineCase{"time-scale 0", "must be above 0"},
                      BadLineCase{"time-scale -4", "must be above 0"},
                      BadLineCase{"time-scale nan", "must be a number"},
                      BadLineCase{"time-scale fast", "must be a number"},
                      BadLineCase{"window-size 390", "needs <width>x<height>"},
                      BadLineCase{"window-size 390xtall", "the height must be a whole number"},
                      BadLineCase{"window-size 99x600", "100 to 4000 pixels, got 99"},
                      BadLineCase{"window-size 390x4001", "got 4001"}));

TEST(ParseScript, KeepsLineNumbersAndSkipsBlankAndCommentLines) {
    const auto script = parseScript("# walk\n\ntap text:A\r\n   \nwait text:B 100\nexit");
    ASSERT_EQ(script.size(), 3u);
    EXPECT_EQ(script[0], (ScriptLine{3, TapCommand{text("A")}}));
    EXPECT_EQ(script[1], (ScriptLine{5, WaitCommand{text("B"), 100ms}}));
    EXPECT_EQ(script[2], (ScriptLine{6, ExitCommand{}}));
}

TEST(ParseScript, NamesTheFirstBadLine) {
    try {
        parseScript("tap text:A\n\nwait nothing\nbogus\n");
        FAIL();
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.line(), 3);
        EXPECT_STREQ(error.what(),
                     "line 3: expected text:<visible text>, contains:<part of a text>, name:<objectName> or "
                     "a11y:<accessible name>, got \"nothing\"");
    }
}

TEST(ParseScript, EmptyTextIsAnEmptyScript) { EXPECT_TRUE(parseScript("").empty()); }

TEST(ParseScript, TakesOneOfEachDirectiveWhereverItStands) {
    EXPECT_EQ(scriptTimeScale(parseScript("tap text:A\n")), std::nullopt);
    EXPECT_EQ(scriptWindowSize(parseScript("tap text:A\n")), std::nullopt);
    const auto script = parseScript("tap text:A\ntime-scale 25\nexit\nwindow-size 320x568\n");
    EXPECT_EQ(scriptTimeScale(script), 25.0);
    EXPECT_EQ(scriptWindowSize(script), (WindowSizeCommand{320, 568}));
    try {
        parseScript("window-size 320x568\nwindow-size 320x568\n");
        FAIL();
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.reason(), "a second window-size (the first is on line 1)");
    }
    try {
        parseScript("time-scale 2\ntap text:A\ntime-scale 3\n");
        FAIL();
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.line(), 3);
        EXPECT_EQ(error.reason(), "a second time-scale (the first is on line 1)");
    }
}

TEST(FailureScreenshotFolder, IsTheFolderOfTheFirstRequestedScreenshot) {
    EXPECT_EQ(failureScreenshotFolder(parseScript("tap text:A\n")), ".");
    EXPECT_EQ(failureScreenshotFolder(parseScript("screenshot first.png\n")), ".");
    EXPECT_EQ(failureScreenshotFolder(parseScript("tap text:A\nscreenshot out/a/1.png\nscreenshot b/2.png")),
              "out/a");
}

TEST(Describe, ShowsLineBreaksEscaped) {
    EXPECT_EQ(describe(text("Movement\nHealth Dashboard")), "text \"Movement\\nHealth Dashboard\"");
    EXPECT_EQ(describe(name("customCloseButton")), "name customCloseButton");
    EXPECT_EQ(describe(a11y("Close")), "a11y \"Close\"");
    EXPECT_EQ(describe(contains("Left\nSide")), "contains \"Left\\nSide\"");
    EXPECT_EQ(describe(Target(Point{10, 20.5})), "point 10,20.5");
}

}  // namespace
}  // namespace kinlo::host
