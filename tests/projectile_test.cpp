/*
 * Checks how a projectile moves, how hard it hits and when it may be removed, with the fake clock
 * fixing the tick it is fired at. Its first update moves it by the time since that tick, so the
 * clock must be set before a projectile is built.
 */
#include "gamedata.h"
#include "projectile.h"

#include <gtest/gtest.h>

namespace {

TEST(Projectile, LasersFallTwiceAsFastAsBulletsAndHitHarder) {
    FakeClock clock;
    FakeClock::now = 1000;
    // In 16 ms a bullet falls 8 pixels, 0.5 per ms, and a laser 16, 1 per ms.
    const struct {
        const char* name;
        eProjectileType type;
        float dy16; // fall in 16 ms
        int power;
    } cases[] = {
        {"bullet", eBullet, 8.0f, 10},
        {"laser", Laser, 16.0f, 25},
        {"unknown type is a bullet", static_cast<eProjectileType>(7), 8.0f, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Projectile p(nullptr, 100.0f, 50.0f, c.type);
        EXPECT_EQ(p.getPower(), c.power);
        p.updatePosition(1016);
        EXPECT_FLOAT_EQ(p.getCoordY(), 50.0f + c.dy16);
        EXPECT_FLOAT_EQ(p.getCoordX(), 100.0f);
    }
}

TEST(Projectile, FirstUpdateMovesOnlyByTheTimeSinceItWasFired) {
    FakeClock clock;
    FakeClock::now = 600000; // ten minutes into the game
    Projectile p(nullptr, 100.0f, 100.0f, Laser);
    // 10 ms at 1 pixel each; counted from tick 0 it would fall 600010 pixels.
    p.updatePosition(600010);
    EXPECT_FLOAT_EQ(p.getCoordY(), 110.0f);
}

TEST(Projectile, MayBeRemovedOnceOutsideTheWindowOrCollided) {
    FakeClock clock;
    FakeClock::now = 1000;
    Projectile laser(nullptr, 100.0f, 590.0f, Laser);
    laser.updatePosition(1010);
    EXPECT_FLOAT_EQ(laser.getCoordY(), 600.0f);
    EXPECT_FALSE(laser.mayRemove()) << "on the border is still inside";
    laser.updatePosition(1011);
    EXPECT_TRUE(laser.mayRemove());

    // The window's edges still count as inside: 0 and 800 across, 0 down. A fraction beyond them
    // is out, without an update in between.
    const struct {
        float x, y;
        bool removable;
    } places[] = {{-0.5f, 10, true}, {0, 10, false}, {800, 10, false},   {800.5f, 10, true},
                  {10, -0.1f, true}, {10, 0, false}, {10, 600.01f, true}};
    for (const auto& c : places) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Projectile p(nullptr, c.x, c.y, eBullet);
        EXPECT_EQ(p.mayRemove(), c.removable);
    }
    Projectile hit(nullptr, 400, 300, eBullet);
    EXPECT_FALSE(hit.mayRemove());
    hit.markAsCollided();
    EXPECT_TRUE(hit.mayRemove());
    hit.setPower(40);
    EXPECT_EQ(hit.getPower(), 40);
}

} // namespace
