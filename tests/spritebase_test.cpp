/*
 * Checks a table of animation frames: PNG files of known width are written to a scratch folder,
 * loaded with addSprite and read back by state and step. Lookups that succeed are checked in this
 * process. Calls whose printed text matters, or that end the program, run through runChild, so
 * that output and exit status can be compared exactly. The image files are written before the
 * child starts, and the child builds a table of its own.
 */
#include "child.h"
#include "png.h"
#include "scratch.h"
#include "spritebase.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>

namespace {

// A frame whose width tells it apart from the others.
std::string frameFile(int width) {
    // The width goes into the path, so each width has its own file, and a second call with the
    // same width writes that file again.
    const std::string name = "data/frame" + std::to_string(width) + ".png";
    writeBytes(name, encodePng(solidImage(width, 3, 0xFF0000FF)));
    return name;
}

TEST(SpriteBase, FramesKeepTheirOrderAndDelaysPerState) {
    ScratchDir dir;
    SpriteBase table;
    table.addSprite(frameFile(1), MainSprite, 100);
    // The Exploding frame comes between MainSprite frames on purpose: if steps were counted over
    // the whole table, width 2 would sit at step 2 and not at step 1.
    table.addSprite(frameFile(7), Exploding, 40);
    table.addSprite(frameFile(2), MainSprite, 0);
    table.addSprite(frameFile(3), MainSprite, 250);

    EXPECT_EQ(table.getStepCount(MainSprite), 3);
    EXPECT_EQ(table.getStepCount(Exploding), 1);
    // A valid state without frames gives a count of 0, while asking such a state for a surface
    // ends the program, as the fatal cases below show.
    for (int state : {eInitial, Invulnerable, SteerLeft, SteerRight, Remove}) {
        EXPECT_EQ(table.getStepCount(state), 0) << "state " << state;
    }
    const int widths[] = {1, 2, 3};
    const int delays[] = {100, 0, 250};
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        EXPECT_EQ(table.getSurface(MainSprite, step)->w, widths[step]);
        EXPECT_EQ(table.getDelay(MainSprite, step), delays[step]);
    }
    EXPECT_EQ(table.getSurface(Exploding, 0)->w, 7);
}

TEST(SpriteBase, SameFileTwiceGivesTwoSurfaces) {
    ScratchDir dir;
    SpriteBase table;
    const std::string file = frameFile(4);
    table.addSprite(file, MainSprite, 10);
    table.addSprite(file, MainSprite, 10);
    EXPECT_NE(table.getSurface(MainSprite, 0), table.getSurface(MainSprite, 1));
}

TEST(SpriteBase, EachLoadedFrameIsLogged) {
    ScratchDir dir;
    const std::string file = frameFile(5);
    const ChildResult r = runChild([&] {
        SpriteBase table;
        table.addSprite(file, Exploding, -20);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "SpriteBase:: loaded data/frame5.png state=5 delay=-20\n");
    EXPECT_EQ(r.err, "");
}

struct FatalCase {
    const char* name;
    std::function<void(SpriteBase&)> body;
    const char* line; // the whole of standard output after the two set-up frames
};

TEST(SpriteBase, FaultsEndTheProgramWithOneLineOnStandardOutput) {
    ScratchDir dir;
    const std::string file = frameFile(2);
    // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int, so
    // its negation would have a wider type.
    const FatalCase cases[] = {
        {"image that cannot be loaded", [](SpriteBase& t) { t.addSprite("data/nope.png", 2, 1); },
         "SpriteBase:: Error getting spritedata/nope.png\n"},
        {"state without frames", [](SpriteBase& t) { t.getSurface(Remove, 0); },
         "SpriteBase:: a non-existing sprite was requested, state=6 step=0\n"},
        {"step -1", [](SpriteBase& t) { t.getSurface(MainSprite, -1); },
         "SpriteBase:: a non-existing sprite was requested, state=2 step=-1\n"},
        {"step one past the last", [](SpriteBase& t) { t.getSurface(MainSprite, 2); },
         "SpriteBase:: a non-existing sprite was requested, state=2 step=2\n"},
        {"delay of a frame that does not exist", [](SpriteBase& t) { t.getDelay(MainSprite, 5); },
         "SpriteBase:: a non-existing sprite was requested, state=2 step=5\n"},
        {"addSprite state 7", [&](SpriteBase& t) { t.addSprite(file, 7, 1); },
         "SpriteBase:: invalid state=7\n"},
        {"addSprite state -1", [&](SpriteBase& t) { t.addSprite(file, -1, 1); },
         "SpriteBase:: invalid state=-1\n"},
        {"getStepCount state 7", [](SpriteBase& t) { t.getStepCount(7); },
         "SpriteBase:: invalid state=7\n"},
        {"getSurface state -2147483648", [](SpriteBase& t) { t.getSurface(-2147483647 - 1, 0); },
         "SpriteBase:: invalid state=-2147483648\n"},
        {"getDelay state 1000", [](SpriteBase& t) { t.getDelay(1000, 0); },
         "SpriteBase:: invalid state=1000\n"},
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult r = runChild([&] {
            SpriteBase table;
            table.addSprite(file, MainSprite, 1);
            table.addSprite(file, MainSprite, 1);
            // Pushes the two set-up lines out before the body ends the program, so the comparison
            // of the whole output does not depend on how the program ends.
            std::cout.flush();
            c.body(table);
        });
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 1);
        const std::string setup = "SpriteBase:: loaded " + file + " state=2 delay=1\n";
        EXPECT_EQ(r.out, setup + setup + c.line);
        EXPECT_EQ(r.err, "");
    }
}

} // namespace
