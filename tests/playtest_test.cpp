/*
 * Checks how a play test starts: the start time read from text, the caption made from arbitrary
 * bytes, and the jump into a stage under way. The first two run a function over tables of inputs
 * and results. For the jump, a small game is written to a scratch folder, a Control is built, the
 * fake clock is set to the tick of the jump, and startAt places the stage as if that much time had
 * passed. Later ticks are measured from there, so the clock must be set before the call.
 */
#include "control.h"
#include "gamedata.h"
#include "gamedefs.h"
#include "playtest.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

namespace {

TEST(StartAtSeconds, WholeOrDecimalSecondsToTheMillisecondWithinADay) {
    const struct {
        const char* text;
        bool ok;
        int ms;
    } cases[] = {
        {"0", true, 0},          {"40", true, 40000},       {"12.5", true, 12500},
        {"0.020", true, 20},     {"86400", true, 86400000}, {"007", true, 7000},
        {"86400.001", false, 0}, {"86401", false, 0},       {"99999999999999999999", false, 0},
        {"-1", false, 0},        {"+1", false, 0},          {"", false, 0},
        {"abc", false, 0},       {"1e3", false, 0},         {"12.", false, 0},
        {".5", false, 0},        {"0.0001", false, 0},      {" 1", false, 0},
        {"1 ", false, 0},        {"1.x", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // A value no row expects: a refused text must leave the caller's number as it was.
        int ms = -7;
        EXPECT_EQ(parseStartAt(c.text, ms), c.ok);
        EXPECT_EQ(ms, c.ok ? c.ms : -7);
    }
}

// The window's caption quotes the checker's first error, names and all.
TEST(PlaytestCaption, AnyBytesBecomeAShortValidCaption) {
    const std::string longName(1000, 'a');
    // The texts are std::string because one holds a zero byte. In the last row the two-byte
    // character straddles the limit, one byte within and one past, so it is dropped whole rather
    // than split.
    const struct {
        const char* name;
        std::string text;
        std::string caption;
    } cases[] = {
        {"plain words stay", "Jogo: reloaded (3), 2 warnings", "Jogo: reloaded (3), 2 warnings"},
        {"UTF-8 stays", "data/img/nave_\xC3\xA7\xE2\x82\xAC\xF0\x9F\x9A\x80.png",
         "data/img/nave_\xC3\xA7\xE2\x82\xAC\xF0\x9F\x9A\x80.png"},
        {"control bytes", std::string("a\tb\nc\x1B[31m\x7F\0d", 13), "a?b?c?[31m??d"},
        {"bytes that are not UTF-8", "x\xFFy\xC3z\x80", "x?y?z?"},
        {"overlong and surrogate forms", "\xC0\x80\xE0\x80\x80\xED\xA0\x80\xF4\x90\x80\x80",
         std::string(12, '?')},
        {"a long name is cut", longName, std::string(kLongestCaption, 'a') + "..."},
        {"cut at a character's end", std::string(kLongestCaption - 1, 'a') + "\xC3\xA7",
         std::string(kLongestCaption - 1, 'a') + "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(captionText(c.text), c.caption);
    }
}

class StartAtTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    FakeClock clock;

    // Counts along getNPCs() in its own order; index must be below the number of enemies written.
    static NPC& enemy(Control& c, int index) {
        auto it = c.getNPCs().begin();
        std::advance(it, index);
        return *it;
    }
};

// The small game's background is 1000 rows: a stage of (1000 - 600) * 20 ms.
TEST_F(StartAtTest, TheStageBeginsAsItIsAtThatTimeWithoutACollision) {
    // 20x20 opaque enemies: one long gone, one falling onto the ship's
    // column, one not yet due, one due at exactly the time (comes out next).
    writeSmallGame({100, 3000, 3500, 5000});
    FakeClock::now = 1000;
    Control control;
    FakeClock::now = 9000; // the window took its time to open
    // Starts after loading, so only what the jump and the tick print is compared.
    testing::internal::CaptureStdout();
    control.startAt(3500);

    EXPECT_EQ(control.getStage()->getCurrentSurfaceRect()->y, 1000 - 600 - 3500 / 20);
    EXPECT_FALSE(control.getStage()->stageEnded());
    EXPECT_TRUE(enemy(control, 0).isOut());
    // Due at 100, so by 3500 it has fallen for 3400 ms from its start 20 pixels above the window.
    EXPECT_FLOAT_EQ(enemy(control, 0).getCoordY(), -20.0f + 3400 * kFallSpeed);
    EXPECT_TRUE(enemy(control, 1).isOut());
    EXPECT_FLOAT_EQ(enemy(control, 1).getCoordY(), -20.0f + 500 * kFallSpeed);
    EXPECT_FALSE(enemy(control, 2).isOut());
    EXPECT_FALSE(enemy(control, 3).isOut());
    PC& ship = *(*control.getPCs())[0];
    EXPECT_EQ(ship.getCoordY(), static_cast<float>(kScreenHeight));

    // The first tick moves on from there; the next enemy's line counts
    // stage time from the stage's start; the skipped ones say nothing.
    FakeClock::now = 9010;
    control.doEvents(0);
    control.doLogic();
    EXPECT_FLOAT_EQ(enemy(control, 1).getCoordY(), -20.0f + 510 * kFallSpeed);
    // Integer division: 3510 / 20 is 175, as 3500 / 20 was, so the row stays 225.
    EXPECT_EQ(control.getStage()->getCurrentSurfaceRect()->y, 1000 - 600 - 3510 / 20);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Control:: enemy on screen, time: 3510\n");
}

TEST_F(StartAtTest, ATimePastTheEndStartsTheFlyOut) {
    writeSmallGame({});
    Control control;
    FakeClock::now = 500;
    // The small stage lasts 8000 ms, so 9000 must stop at row 0 and not run on to a negative one.
    control.startAt(9000);
    EXPECT_EQ(control.getStage()->getCurrentSurfaceRect()->y, 0);
    EXPECT_TRUE(control.getStage()->stageEnded());
    control.doEvents(kMaskLeft);
    PC& ship = *(*control.getPCs())[0];
    // Left is held, yet the ship only climbs: steering has no effect once the stage has ended.
    EXPECT_EQ(ship.getVelocityX(), 0.0f);
    EXPECT_LT(ship.getVelocityY(), 0.0f);
}

} // namespace
