/*
 * Runs the game's controller tick by tick on a fake clock and checks loading, steering, enemy
 * release, collisions and the end of the stage. Each test writes a small set of data files first,
 * because building a Control loads them, and then calls tick, which sets the time, passes the held
 * keys and runs the logic. Tests that check the printed lines or an exit run the controller in a
 * child and judge it by its output and status.
 */
#include "child.h"
#include "control.h"
#include "gamedata.h"
#include "gamedefs.h"
#include "png.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// Reaches the controller's passes that the tick does not run.
struct ControlTestPeer {
    static void testNewProjectiles(Control& c) { c.testNewProjectiles(); }
    static void cleanUp(Control& c) { c.cleanUp(); }
    static size_t projectileCount(Control& c) { return c.mProjectiles.size(); }
};

namespace {

class ControlTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for every test, so the folder and the clock are set up
    // before the body runs and last until it ends.
    ScratchDir dir;
    FakeClock clock;

    PC& player(Control& c) { return *(*c.getPCs())[0]; }
    // Counts in the order of the controller's own container; the index must be below the number of
    // enemies in the stage.
    NPC& enemy(Control& c, int index) {
        auto it = c.getNPCs().begin();
        std::advance(it, index);
        return *it;
    }
    // Runs a tick at the given game tick.
    void tick(Control& c, int at, unsigned mask = 0) {
        // The time is set before the logic runs on it, and the keys go in before the logic so that
        // they already steer this tick's movement.
        FakeClock::now = at;
        c.doEvents(mask);
        c.doLogic();
    }
};

TEST_F(ControlTest, LoadsTheStageThenThePlayerAndSaysSo) {
    // Each number is one enemy with its release time in milliseconds, so this stage has a single
    // enemy.
    writeSmallGame({300});
    const ChildResult r = runChild([] { Control control; });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "SpriteBase:: loaded data/enemy.png state=2 delay=100\n"
                     "SpriteBase:: loaded data/enemy_boom.png state=5 delay=100\n"
                     "SpriteBase:: loaded data/enemy_boom.png state=5 delay=100\n"
                     "Loaded NPCS: 1\n"
                     "SpriteBase:: loaded data/ship.png state=2 delay=100\n"
                     "SpriteBase:: loaded data/ship.png state=2 delay=100\n"
                     "SpriteBase:: loaded data/boom.png state=5 delay=100\n"
                     "SpriteBase:: loaded data/boom.png state=5 delay=100\n"
                     "PC:: player carregado: data/pc_1.txt\n"
                     "Contro:: init ok\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(ControlTest, AStageThatCannotBeBuiltEndsTheProgram) {
    writeSmallGame({});
    // Replaces the stage file just written with one whose background does not exist. The stage is
    // built first, so no enemy or player line gets printed.
    writeText("data/fase1.txt", "data/missing.png 0");
    const ChildResult r = runChild([] { Control control; });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Stage:: error loading background: data/missing.png\n"
                     "Exception during stage creation\n");
    EXPECT_EQ(r.out, "");
}

// The numbers the game is built around, as its players and stage makers know
// them: an 800x600 window, 50 rows of scenery a second, the arrow bits.
static_assert(kScreenWidth == 800 && kScreenHeight == 600);
static_assert(kScrollSpeed == 0.05f && kFallSpeed == 0.3f);
static_assert(kMaskRight == 1 && kMaskLeft == 2 && kMaskUp == 4 && kMaskDown == 8);

TEST_F(ControlTest, TheMaskSteersTheShip) {
    writeSmallGame({});
    Control control;
    const struct {
        unsigned mask;
        float vx, vy;
    } cases[] = {
        {0, 0, 0},
        {kMaskRight, 0.4f, 0},
        {kMaskLeft, -0.4f, 0},
        {kMaskLeft | kMaskRight, 0.4f, 0},
        {kMaskUp, 0, -0.25f},
        {kMaskDown, 0, 0.18f},
        {kMaskUp | kMaskDown, 0, 0.18f},
        {kMaskRight | kMaskLeft | kMaskUp | kMaskDown, 0.4f, 0.18f},
        {kMaskLeft | kMaskUp, -0.4f, -0.25f},
        {0, 0, 0},
    };
    // Only doEvents runs here, so velocities change but nothing moves. Right wins over left and
    // down over up, and the closing empty mask shows that no speed is left from the mask before.
    for (const auto& c : cases) {
        SCOPED_TRACE("mask " + std::to_string(c.mask));
        control.doEvents(c.mask);
        EXPECT_EQ(player(control).getVelocityX(), c.vx);
        EXPECT_EQ(player(control).getVelocityY(), c.vy);
    }
}

TEST_F(ControlTest, ReleasesEnemiesStrictlyAfterTheirTimeCountedFromTheEndOfLoading) {
    writeSmallGame({5000, 100, 200, 5000});
    const ChildResult r = runChild([this] {
        // Has to be set before the Control is built, as release times count from here. Tick 900 is
        // 200 ms in and frees only the enemy due at 100; the one due at 200 waits for tick 5700,
        // and both due at 5000 come at 5701, 5001 ms in.
        FakeClock::now = 700; // loading ended at tick 700
        Control control;
        std::cout << "--\n";
        for (int at : {700, 900, 5700, 5701, 5702, 9000}) {
            tick(control, at);
        }
    });
    EXPECT_EQ(r.status, 0);
    const std::string log = r.out.substr(r.out.find("--\n") + 3);
    EXPECT_EQ(log, "Control:: enemy on screen, time: 200\n"
                   "Control:: enemy on screen, time: 5000\n"
                   "Control:: enemy on screen, time: 5001\n"
                   "Control:: enemy on screen, time: 5001\n");
}

TEST_F(ControlTest, AnEnemyWaitsUntilOutThenItsFirstUpdateOnlyStartsItsClock) {
    writeSmallGame({1000});
    Control control;
    NPC& e = enemy(control, 0);
    const float startY = e.getCoordY();
    tick(control, 500);
    tick(control, 1000);
    EXPECT_FALSE(e.isOut());
    EXPECT_EQ(e.getCoordY(), startY);
    tick(control, 1001);
    EXPECT_TRUE(e.isOut());
    // Had this update counted from tick 0, the enemy would have dropped about 300 pixels at once.
    // The next one covers 1101 - 1001 = 100 ms, or 30 pixels.
    EXPECT_EQ(e.getCoordY(), startY);
    tick(control, 1101);
    EXPECT_FLOAT_EQ(e.getCoordY(), startY + 30.0f);
}

TEST_F(ControlTest, FirstTickWakesThePlayerAndPullsItOntoTheBottomEdge) {
    writeSmallGame({});
    Control control;
    EXPECT_EQ(player(control).getState(), eInitial);
    EXPECT_EQ(player(control).getCoordY(), 600.0f);
    tick(control, 16);
    EXPECT_EQ(player(control).getState(), MainSprite);
    // The ship is 40 pixels high and starts just below the window, so the bottom limit puts it at
    // 600 - 40 = 560.
    EXPECT_EQ(player(control).getCoordY(), 560.0f);
    EXPECT_EQ(player(control).getCoordX(), 380.0f);
}

TEST_F(ControlTest, ACollisionExplodesBothHaltsTheEnemyAndStopsTheStage) {
    writeSmallGame({0});
    const ChildResult r = runChild([this] {
        Control control;
        tick(control, 1000);
        NPC& e = enemy(control, 0);
        ASSERT_TRUE(e.isOut());
        e.setCoordX(390.0f); // over the ship at (380, 560)
        e.setCoordY(550.0f);
        // The enemy moves before the collision test: 10 ms at 0.3 takes it from 550 to 553, still
        // over the ship.
        tick(control, 1010);
        EXPECT_EQ(e.getState(), Exploding);
        EXPECT_EQ(player(control).getState(), Exploding);
        EXPECT_EQ(e.getVelocityY(), 0.0f);
        const int y = control.getStage()->getCurrentSurfaceRect()->y;
        const float hitY = e.getCoordY(); // it moved in that tick before the test
        std::cout << "-- second tick\n";
        tick(control, 1020); // still overlapping: reported again
        std::cout << "-- later\n";
        tick(control, 1200);
        // The explosion has two frames of 100 ms. The second came at tick 1200, and 1300 is
        // exactly 100 later, which is not yet past the delay, so both can still collide; tick 1400
        // ends it.
        tick(control, 1300);
        EXPECT_EQ(control.getStage()->getCurrentSurfaceRect()->y, y) << "the stage stopped";
        EXPECT_EQ(e.getCoordY(), hitY) << "the enemy stays where it was hit";
        std::cout << "-- explosions over\n";
        tick(control, 1400);
        EXPECT_FALSE(e.drawableState()) << "gone after its explosion";
        EXPECT_FALSE(player(control).drawableState());
        // Failed expectations are recorded in the child, where the parent cannot see them, so they
        // are passed on as status 2.
        if (::testing::Test::HasFailure()) {
            std::exit(2);
        }
    });
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Control:: enemy on screen, time: 1000\n"
                         "Control:: NPC/PC collision\n"
                         "-- second tick\n"
                         "Control:: NPC/PC collision\n"
                         "-- later\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("-- later\n"
                         "Control:: NPC/PC collision\n"
                         "Control:: NPC/PC collision\n"
                         "-- explosions over\n"),
              std::string::npos)
        << "reported in every tick while both are drawable";
    EXPECT_EQ(r.out.find("Control:: NPC/PC collision", r.out.find("-- explosions over")),
              std::string::npos)
        << "once both have exploded nothing collides";
}

TEST_F(ControlTest, TwoEnemiesHitInOneTickAreBothReported) {
    writeSmallGame({0, 0});
    const ChildResult r = runChild([this] {
        Control control;
        tick(control, 1000);
        // Both enemies lie over the ship, at x 380 and 390. The first hit already sets the ship
        // exploding, and the pass must still go on to the second enemy.
        for (int i = 0; i < 2; ++i) {
            enemy(control, i).setCoordX(380.0f + 10.0f * static_cast<float>(i));
            enemy(control, i).setCoordY(560.0f);
        }
        std::cout << "--\n";
        tick(control, 1010);
        // The enemy states exist only in the child, so the exit status carries the answer: 0 when
        // both are exploding.
        std::exit(enemy(control, 0).getState() == Exploding &&
                          enemy(control, 1).getState() == Exploding
                      ? 0
                      : 2);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(r.out.find("--\n") + 3),
              "Control:: NPC/PC collision\nControl:: NPC/PC collision\n");
}

TEST_F(ControlTest, OnlySolidPixelsCollide) {
    writeSmallGame({});
    // The enemy's frame: opaque body, a half-transparent halo around it.
    PngImage halo = rgbaImage(20, 20, [](int x, int y) -> uint32_t {
        // The body covers columns and rows 5 to 14 of the 20x20 frame, and the rest has alpha
        // 0x80. The file must be replaced before the Control is built, since that is when frames
        // are loaded.
        const bool body = x >= 5 && x < 15 && y >= 5 && y < 15;
        return body ? 0xFF0000FFu : 0xFF000080u;
    });
    writeBytes("data/enemy.png", encodePng(halo));
    writeStageFile("data/fase1.txt", "data/bg.png", {{"data/npc.txt", 0}});
    Control control;
    tick(control, 1000);
    NPC& e = enemy(control, 0);
    // Ship at (380, 560) to (419, 599); the halo overlaps, the body does not.
    e.setCoordX(420.0f - 5.0f);
    e.setCoordY(560.0f);
    tick(control, 1001);
    EXPECT_EQ(e.getState(), MainSprite);
    // Truncation: x 420 - 15 + 0.9 is tested at column 405, body column 410..419.
    e.setCoordX(405.9f);
    tick(control, 1002);
    EXPECT_EQ(e.getState(), Exploding);
}

TEST_F(ControlTest, AWaitingEnemyStillTakesPartInTheCollisionPass) {
    writeSmallGame({1000000});
    Control control;
    tick(control, 10);
    NPC& e = enemy(control, 0);
    ASSERT_FALSE(e.isOut());
    // A waiting enemy does not move, so it stays at the spot set here until the collision pass of
    // the next tick.
    e.setCoordX(380.0f);
    e.setCoordY(570.0f);
    tick(control, 20);
    EXPECT_EQ(e.getState(), Exploding);
    EXPECT_EQ(player(control).getState(), Exploding);
}

TEST_F(ControlTest, AnExplodingShipStillSteersWhileDrawable) {
    writeSmallGame({0});
    Control control;
    tick(control, 1000);
    enemy(control, 0).setCoordX(380.0f);
    enemy(control, 0).setCoordY(560.0f);
    tick(control, 1010);
    ASSERT_EQ(player(control).getState(), Exploding);
    // The explosion is still running 50 ms after the hit, so the ship moves 50 * 0.4 = 20 pixels,
    // from 380 to 360.
    tick(control, 1060, kMaskLeft); // left for 50 ms
    EXPECT_FLOAT_EQ(player(control).getCoordX(), 360.0f);
}

TEST_F(ControlTest, AtTheEndOfTheStageTheShipFliesOffWhateverTheKeys) {
    writeSmallGame({});
    Control control;
    // 1000-row background: the top is reached after 8000 ms.
    tick(control, 8000, kMaskDown);
    EXPECT_FALSE(control.getStage()->stageEnded());
    tick(control, 8020, kMaskDown);
    EXPECT_TRUE(control.getStage()->stageEnded());
    const float y = player(control).getCoordY();
    EXPECT_EQ(y, 560.0f) << "the tick that ends the stage still steers normally";
    // 100 ms at -0.7 lifts the ship 70 pixels. The held keys change neither speed, so x stays at
    // 380.
    tick(control, 8120, kMaskRight | kMaskLeft | kMaskUp | kMaskDown); // every key held
    EXPECT_EQ(player(control).getVelocityX(), 0.0f);
    EXPECT_EQ(player(control).getVelocityY(), -0.7f);
    EXPECT_TRUE(player(control).isStageOver());
    EXPECT_FLOAT_EQ(player(control).getCoordY(), 560.0f - 70.0f);
    EXPECT_EQ(player(control).getCoordX(), 380.0f);
    // 1880 ms at 0.7 would carry the ship far beyond the top, but it is stopped at -40, its own
    // height above the window.
    tick(control, 10000, kMaskRight);
    EXPECT_EQ(player(control).getCoordY(), -40.0f) << "just out of sight, and it stays";
    tick(control, 12000, kMaskUp);
    EXPECT_EQ(player(control).getCoordY(), -40.0f);
}

TEST_F(ControlTest, AnEnemyWithoutFramesForItsStateNeitherMovesNorCollides) {
    writeSmallGame({0});
    Control control;
    tick(control, 1000);
    NPC& e = enemy(control, 0);
    e.setState(Remove); // no Remove frames
    const float y = e.getCoordY();
    e.setCoordX(380.0f);
    // The enemy would fall 300 pixels in these 1000 ms if it were still updated.
    tick(control, 2000);
    EXPECT_EQ(e.getCoordY(), y);
    e.setCoordY(560.0f);
    tick(control, 2010);
    EXPECT_EQ(player(control).getState(), MainSprite);
}

// What a pass could change, in one comparable string.
std::string snapshot(Control& c) {
    // The stream prints floats with six significant digits by default, so a smaller change than
    // that would not show in the comparison.
    std::ostringstream out;
    Stage* s = c.getStage();
    out << s->getCurrentSurfaceRect()->y << s->stageEnded() << "|";
    for (PC* pc : *c.getPCs()) {
        out << pc->getCoordX() << "," << pc->getCoordY() << "," << pc->getState() << ","
            << pc->getStateStep() << "," << pc->getVelocityX() << "," << pc->getVelocityY() << ","
            << pc->isStageOver() << "|";
    }
    for (NPC& n : c.getNPCs()) {
        out << n.getCoordX() << "," << n.getCoordY() << "," << n.getState() << ","
            << n.getStateStep() << "," << n.getVelocityY() << "," << n.isOut() << "|";
    }
    out << ControlTestPeer::projectileCount(c);
    return out.str();
}

TEST_F(ControlTest, TheIdlePassesChangeNothing) {
    writeSmallGame({0, 500, 100000});
    Control control;
    // These moments cover the ship in flight, enemies on screen and the stage after its end. The
    // enemy due at 100000 is still waiting at the last one.
    const std::vector<std::pair<int, unsigned>> moments = {
        {1000, kMaskRight}, {1200, 0}, {8100, kMaskUp}, {9000, 0}, {20000, kMaskDown}};
    for (const auto& [at, mask] : moments) {
        SCOPED_TRACE("tick " + std::to_string(at));
        tick(control, at, mask);
        const std::string before = snapshot(control);
        // Running the passes three times also brings out an effect that needs more than one call
        // to show.
        for (int i = 0; i < 3; ++i) {
            ControlTestPeer::testNewProjectiles(control);
            ControlTestPeer::cleanUp(control);
        }
        EXPECT_EQ(snapshot(control), before);
    }
    EXPECT_TRUE(control.getStage()->stageEnded()) << "the passes were also run after the end";
}

} // namespace
