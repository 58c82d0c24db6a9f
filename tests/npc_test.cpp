/*
 * Builds enemies from small generated data files and checks where they start, how they fall, when
 * they may appear or shoot, and what survives a copy. The fixture prepares one valid enemy file,
 * and the tests pass the clock in as plain millisecond values, so no real time has to elapse.
 * Malformed files are loaded in a child process, because the constructor ends the program on them,
 * and the parent then compares exit status and both output streams.
 */
#include "child.h"
#include "gamedata.h"
#include "gamerandom.h"
#include "npc.h"
#include "png.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

class NPCTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override {
        writeEnemyFile("data/npc.txt",
                       {{writeFrame("data/e.png", 30, 24), MainSprite, 100},
                        {writeFrame("data/x.png", 30, 24), Exploding, 100}},
                       1000, 37);
    }
};

// The start row is minus the frame height, so the 24-pixel frame sits wholly above the window. The
// column lies in 200 to 599, both ends included.
TEST_F(NPCTest, WaitsAboveTheWindowAtARandomColumnHeadingDown) {
    std::set<float> columns;
    for (int i = 0; i < 300; ++i) {
        NPC npc("data/npc.txt", 5000);
        EXPECT_GE(npc.getCoordX(), 200.0f);
        EXPECT_LE(npc.getCoordX(), 599.0f);
        columns.insert(npc.getCoordX());
        EXPECT_EQ(npc.getCoordY(), -24.0f);
        EXPECT_EQ(npc.getVelocityX(), 0.0f);
        EXPECT_EQ(npc.getVelocityY(), 0.3f);
        EXPECT_EQ(npc.getState(), MainSprite);
        EXPECT_EQ(npc.getHealth(), 37);
        EXPECT_FALSE(npc.isOut());
    }
    EXPECT_GT(columns.size(), 100u) << "the column is drawn at random";
}

TEST_F(NPCTest, EachEnemyDrawsOneNumberAfterLoadingItsFrames) {
    // No source installed: the game's own, the C library's generator.
    EXPECT_EQ(setColumnSource(nullptr), &randColumn);
    // Seeding twice with the same value replays the sequence: the expected columns are taken from
    // the first run, the enemies from the second. A constructor that drew an extra number would
    // shift the second enemy's column.
    std::srand(42);
    const int first = std::rand() % 400 + 200;
    const int second = std::rand() % 400 + 200;
    std::srand(42);
    NPC a("data/npc.txt", 0);
    NPC b("data/npc.txt", 0);
    EXPECT_EQ(a.getCoordX(), static_cast<float>(first));
    EXPECT_EQ(b.getCoordX(), static_cast<float>(second));
}

// Equal times compare as not less in either direction, which sorting by this operator relies on.
TEST_F(NPCTest, AppearsStrictlyAfterItsTimeAndComparesByIt) {
    NPC early("data/npc.txt", 5000);
    NPC same("data/npc.txt", 5000);
    NPC late("data/npc.txt", 7000);
    EXPECT_FALSE(early.mayAppear(5000));
    EXPECT_TRUE(early.mayAppear(5001));
    EXPECT_FALSE(early < same);
    EXPECT_FALSE(same < early);
    EXPECT_TRUE(early < late);
    EXPECT_FALSE(late < early);
    early.goOut();
    EXPECT_TRUE(early.isOut());
}

TEST_F(NPCTest, FirstUpdateOnlyStartsItsClockThenItFalls) {
    NPC npc("data/npc.txt", 0);
    npc.goOut();
    npc.updatePosition(8000);
    EXPECT_EQ(npc.getCoordY(), -24.0f);
    npc.updatePosition(8016);
    EXPECT_FLOAT_EQ(npc.getCoordY(), -24.0f + 4.8f);
    // From 8000 to 60000 is 52000 ms, at 0.3 pixels per ms 15600 pixels, ending near 15576. The
    // bound below leaves room for rounding.
    for (int t = 9000; t <= 60000; t += 1000) {
        npc.updatePosition(t);
    }
    EXPECT_GT(npc.getCoordY(), 15000.0f) << "nothing stops it below the window";
}

// The interval counts from the time given to the constructor: 2000 + 1000 = 3000 is still too
// early, 3001 is enough.
TEST_F(NPCTest, ShootAsksWhetherTheAttackIntervalHasPassed) {
    NPC npc("data/npc.txt", 2000); // interval 1000
    EXPECT_FALSE(npc.shoot(3000));
    EXPECT_TRUE(npc.shoot(3001));
    EXPECT_TRUE(npc.shoot(100000));
    EXPECT_FALSE(npc.shoot(3000)) << "asking changes nothing";
}

TEST_F(NPCTest, CopiesShareOneFrameTableThatOutlivesTheOriginal) {
    auto original = std::make_unique<NPC>("data/npc.txt", 0);
    NPC copy = *original;
    EXPECT_EQ(copy.getSurface(), original->getSurface());
    SDL_Surface* frame = original->getSurface();
    // Destroying the original first makes the width read below a real use of the shared table, not
    // just a comparison of pointers.
    original.reset();
    EXPECT_EQ(copy.getSurface(), frame);
    EXPECT_EQ(copy.getSurface()->w, 30) << "the table is still alive";
}

TEST_F(NPCTest, ABadEnemyFileEndsTheProgramWithOneLine) {
    // Seven leading values, the last being health; a case then adds the frame count and one path,
    // state and delay per frame.
    const std::string head = "straight none 0 none 1000 10 50 ";
    const struct {
        const char* name;
        std::string text; // "-": no file at all
        const char* err;
        const char* out;
    } cases[] = {
        {"no file", "-", "NPC:: error on file: data/bad.txt\n", ""},
        {"no frames", head + "0", "NPC:: number of bitmaps must be > 0: data/bad.txt\n", ""},
        {"negative count", head + "-3", "NPC:: number of bitmaps must be > 0: data/bad.txt\n", ""},
        {"state 0", head + "1 data/e.png 0 100", "NPC:: invalid state: data/bad.txt\n", ""},
        {"state 7", head + "1 data/e.png 7 100", "NPC:: invalid state: data/bad.txt\n", ""},
        {"leading values missing", "straight none 0 none",
         "NPC:: bad or missing value in file: data/bad.txt\n", ""},
        {"health not a number", "straight none 0 none 1000 10 lots 1 data/e.png 2 100",
         "NPC:: bad or missing value in file: data/bad.txt\n", ""},
        {"ends inside a record", head + "2 data/e.png 2 100 data/e.png 2",
         "NPC:: bad or missing value in file: data/bad.txt\n",
         "SpriteBase:: loaded data/e.png state=2 delay=100\n"},
        {"image missing", head + "1 data/none.png 2 100", "",
         "SpriteBase:: Error getting spritedata/none.png\n"},
        {"no MainSprite frame", head + "1 data/e.png 5 100", "",
         "SpriteBase:: loaded data/e.png state=5 delay=100\n"
         "SpriteBase:: a non-existing sprite was requested, state=2 step=0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's file, so that a case marked "-" runs with none.
        std::remove("data/bad.txt");
        if (c.text != "-") {
            writeText("data/bad.txt", c.text);
        }
        const ChildResult r = runChild([] { NPC npc("data/bad.txt", 0); });
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 1);
        // Both streams are compared whole. Records load as they are read, so a frame completed
        // before the failure still leaves its line on standard output, while a bad state is
        // refused before its image is loaded.
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out);
    }
}

} // namespace
