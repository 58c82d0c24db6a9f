/*
 * Loads player ships from generated files and checks their starting place, their log lines, how
 * bad files are refused, and the limits that keep a ship in the 800x600 window. Movement depends
 * on the time since the previous update, and the limits depend on the frame of the current state,
 * so the tests set state, clock, position and velocity in a deliberate order before the update
 * they measure. Loads whose output or exit matters run in a child process.
 */
#include "child.h"
#include "gamedata.h"
#include "pc.h"
#include "png.h"
#include "scratch.h"

#include <gtest/gtest.h>

namespace {

// Supplies only the scratch directory; each test writes its own player file, since frame sizes and
// states differ between them.
class PCTest : public ::testing::Test {
  protected:
    ScratchDir dir;
};

TEST_F(PCTest, StartsCentredBelowTheWindowAndRisesOntoItsBottomEdge) {
    writePlayerFile("data/pc_1.txt", {{writeFrame("data/ship.png", 61, 40), MainSprite, 100}});
    PC pc("data/pc_1.txt");
    EXPECT_EQ(pc.getCoordX(), 370.0f); // 400 - 61 / 2
    EXPECT_EQ(pc.getCoordY(), 600.0f);
    EXPECT_EQ(pc.getState(), eInitial);
    EXPECT_FALSE(pc.drawableState()) << "no eInitial frames";
    // The starting column came from the MainSprite frame although the state was eInitial. The
    // state must change before the update, which then holds the 40-pixel ship at 600 - 40 = 560.
    pc.setState(MainSprite);
    pc.updatePosition(1500);
    EXPECT_EQ(pc.getCoordX(), 370.0f);
    EXPECT_EQ(pc.getCoordY(), 560.0f);
}

TEST_F(PCTest, LogsItsFramesThenItsFile) {
    writeFrame("data/a.png", 4, 4);
    // Newline, space and tab all separate values, and reading stops after the two records the
    // count announces. The same image may serve two states.
    writeText("data/pc_1.txt", "2\n data/a.png 2 80\tdata/a.png 5 70 trailing words ignored");
    const ChildResult r = runChild([] { PC pc("data/pc_1.txt"); });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "SpriteBase:: loaded data/a.png state=2 delay=80\n"
                     "SpriteBase:: loaded data/a.png state=5 delay=70\n"
                     "PC:: player carregado: data/pc_1.txt\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(PCTest, ABadPlayerFileEndsTheProgramWithOneLine) {
    writeFrame("data/a.png", 4, 4);
    const struct {
        const char* name;
        const char* text; // null: no file at all
        const char* err;
        const char* outTail; // last line on standard output, if any
    } cases[] = {
        {"no file", nullptr, "PC:: error on file: data/pc_1.txt\n", ""},
        {"count 0", "0", "PC:: sprite count must be > 0: data/pc_1.txt\n", ""},
        {"count -2", "-2 data/a.png 2 1", "PC:: sprite count must be > 0: data/pc_1.txt\n", ""},
        {"empty file", "", "PC:: bad or missing value in file: data/pc_1.txt\n", ""},
        {"count not a number", "two", "PC:: bad or missing value in file: data/pc_1.txt\n", ""},
        {"file ends early", "2 data/a.png 2 100 data/a.png",
         "PC:: bad or missing value in file: data/pc_1.txt\n",
         "SpriteBase:: loaded data/a.png state=2 delay=100\n"},
        {"delay not a number", "1 data/a.png 2 fast",
         "PC:: bad or missing value in file: data/pc_1.txt\n", ""},
        {"state 7", "1 data/a.png 7 100", "PC:: invalid state: data/pc_1.txt\n", ""},
        {"state -1", "1 data/a.png -1 100", "PC:: invalid state: data/pc_1.txt\n", ""},
        {"huge count", "2147483647 data/a.png 2 100",
         "PC:: bad or missing value in file: data/pc_1.txt\n",
         "SpriteBase:: loaded data/a.png state=2 delay=100\n"},
        {"image missing", "1 data/none.png 2 100", "",
         "SpriteBase:: Error getting spritedata/none.png\n"},
        {"no MainSprite frame", "1 data/a.png 5 100", "",
         "SpriteBase:: loaded data/a.png state=5 delay=100\n"
         "SpriteBase:: a non-existing sprite was requested, state=2 step=0\n"},
    };
    // Unreadable values are reported as such before the count rule applies, so an empty file is
    // not taken for a count of 0. The huge count fails only at its missing second record, after
    // the first has loaded.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove("data/pc_1.txt");
        if (c.text != nullptr) {
            writeText("data/pc_1.txt", c.text);
        }
        // The constructor exits on a bad file, which would otherwise take the whole test run with
        // it.
        const ChildResult r = runChild([] { PC pc("data/pc_1.txt"); });
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.outTail);
    }
}

// One step of motion: velocities are in pixels per millisecond, so -0.25 over 100 ms moves the
// ship up 25 pixels.
struct ClampCase {
    const char* name;
    float x, y;   // start
    float vx, vy; // velocity for 100 ms
    bool stageOver;
    float ex, ey; // expected
};

// The limits for this ship are 0 to 760 across and 0 to 560 down. Once the stage is over the top
// limit alone moves, to -40, one ship height above the window: from -30 a step of -70 would reach
// -100 and is held at -40.
TEST_F(PCTest, IsHeldInsideTheWindowUntilTheStageIsOver) {
    // A 40x40 ship.
    writePlayerFile("data/pc_1.txt", {{writeFrame("data/ship.png", 40, 40), MainSprite, 100}});
    const ClampCase cases[] = {
        {"left edge", 10, 300, -0.4f, 0, false, 0, 300},
        {"right edge", 750, 300, 0.4f, 0, false, 760, 300},
        {"top edge", 400, 10, 0, -0.25f, false, 400, 0},
        {"bottom edge", 400, 550, 0, 0.18f, false, 400, 560},
        {"stage over: through the top", 400, 10, 0, -0.25f, true, 400, -15},
        {"stage over: stops just out of sight", 400, -30, 0, -0.7f, true, 400, -40},
        {"stage over: -5 is not clamped", 400, -5, 0, 0, true, 400, -5},
        {"stage over: bottom still holds", 400, 570, 0, 0.18f, true, 400, 560},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new ship for each case, so that the stage-over mode, clock and position of one do not
        // carry into the next.
        PC pc("data/pc_1.txt");
        pc.setState(MainSprite);
        // This must come before position and velocity are set: the first step spans 1000 ms and
        // also pulls the ship up from below the window. Afterwards the update at 1100 measures
        // exactly 100 ms.
        pc.updatePosition(1000); // settle the clock
        pc.setCoordX(c.x);
        pc.setCoordY(c.y);
        pc.setVelocity(c.vx, c.vy);
        if (c.stageOver) {
            pc.stageOver();
        }
        pc.updatePosition(1100);
        EXPECT_FLOAT_EQ(pc.getCoordX(), c.ex);
        EXPECT_FLOAT_EQ(pc.getCoordY(), c.ey);
    }
}

// Unlike an enemy, whose first update only starts its clock, the ship moves on its first one. Here
// 380 + 600 = 980 is then held at the right edge, 800 - 40 = 760.
TEST_F(PCTest, TheFirstStepSpansEverythingSinceTickZero) {
    writePlayerFile("data/pc_1.txt", {{writeFrame("data/ship.png", 40, 40), MainSprite, 100}});
    PC pc("data/pc_1.txt");
    pc.setState(MainSprite);
    pc.setVelocity(0.4f, 0.0f);
    pc.updatePosition(1500); // 600 px to the right from 380
    EXPECT_EQ(pc.getCoordX(), 760.0f);
}

TEST_F(PCTest, BoundsFollowTheCurrentFrame) {
    writePlayerFile("data/pc_1.txt", {{writeFrame("data/ship.png", 40, 40), MainSprite, 100},
                                      {writeFrame("data/boom.png", 900, 80), Exploding, 100}});
    PC pc("data/pc_1.txt");
    // The exploding frame is 900x80, so the limits must now come from it and not from the 40x40
    // ship.
    pc.setState(Exploding);
    pc.setCoordY(590.0f);
    pc.setCoordX(10.0f);
    pc.updatePosition(50);
    // Wider than the window: the right edge rule wins after the left one.
    EXPECT_EQ(pc.getCoordX(), -100.0f);
    // 600 - 80 = 520; the smaller ship frame would have given 560.
    EXPECT_EQ(pc.getCoordY(), 520.0f);
}

} // namespace
