#include "script.h"

#include <gtest/gtest.h>

namespace kinlo::host {
namespace {

using namespace std::chrono_literals;

Selector text(std::string value) { return {Selector::Kind::text, std::move(value)}; }
Selector name(std::string value) { return {Selector::Kind::objectName, std::move(value)}; }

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
        CommandCase{"exit", ExitCommand{}}));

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
                      BadLineCase{"tap", "expected text:<visible text> or name:<objectName>"},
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
                      BadLineCase{"sleep-frames two", "whole number"}, BadLineCase{"exit now", "no arguments"}));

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
        EXPECT_STREQ(error.what(), "line 3: expected text:<visible text> or name:<objectName>, got \"nothing\"");
    }
}

TEST(ParseScript, EmptyTextIsAnEmptyScript) { EXPECT_TRUE(parseScript("").empty()); }

TEST(FailureScreenshotFolder, IsTheFolderOfTheFirstRequestedScreenshot) {
    EXPECT_EQ(failureScreenshotFolder(parseScript("tap text:A\n")), ".");
    EXPECT_EQ(failureScreenshotFolder(parseScript("screenshot first.png\n")), ".");
    EXPECT_EQ(failureScreenshotFolder(parseScript("tap text:A\nscreenshot out/a/1.png\nscreenshot b/2.png")),
              "out/a");
}

TEST(Describe, ShowsLineBreaksEscaped) {
    EXPECT_EQ(describe(text("Movement\nHealth Dashboard")), "text \"Movement\\nHealth Dashboard\"");
    EXPECT_EQ(describe(name("customCloseButton")), "name customCloseButton");
}

}  // namespace
}  // namespace kinlo::host
