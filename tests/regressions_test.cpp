// Files the fuzzers found to break the game, each kept as the smallest input
// that showed the fault. Every case runs in a child that an alarm ends after
// 10 s, so a hang comes back as a failed case instead of a stuck test.

#include "child.h"
#include "gamedata.h"
#include "png.h"
#include "scratch.h"
#include "spritebase.h"
#include "stage.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

ChildResult runWithAlarm(const std::function<void()>& body) {
    return runChild([&] {
        alarm(10);
        body();
    });
}

std::string describe(const ChildResult& r) {
    return r.exited ? "exit status " + std::to_string(r.status)
                    : "killed by signal " + std::to_string(r.status) +
                          (r.status == SIGALRM ? " (hung)" : "");
}

struct CutFile {
    const char* name;
    std::string bytes;
};

// SDL_image picks its decoder from the file's first bytes, not its name, and
// its GIF and XPM decoders never return from a file that ends early: the GIF
// one reads past the end forever, the XPM one dies on a null pointer. Both
// came from the image fuzzer cutting a small valid file short.
const CutFile cutFiles[] = {
    // A comment extension that stops right after its label.
    {"GIF cut inside an extension", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00\x21\xfe", 15)},
    // The colours, then nothing: no pixel rows, no closing brace.
    {"XPM cut before its pixels", "/* XPM */\nstatic char *x[] = {\n\"2 2 2 1\",\n"
                                  "\"a c #FF0000\",\n\"b c None\",\n"},
};

TEST(Regression, ACutOffGifOrXpmFrameEndsTheGameWithItsLine) {
    ScratchDir dir;
    for (const CutFile& c : cutFiles) {
        SCOPED_TRACE(c.name);
        writeText("data/ship.png", c.bytes);
        const ChildResult r = runWithAlarm([] {
            SpriteBase table;
            table.addSprite("data/ship.png", MainSprite, 100);
        });
        EXPECT_TRUE(r.exited && r.status == 1) << describe(r);
        EXPECT_EQ(r.out, "SpriteBase:: Error getting spritedata/ship.png\n");
        EXPECT_EQ(r.err, "") << "no sanitizer report";
    }
}

TEST(Regression, ACutOffGifOrXpmBackgroundFailsTheStage) {
    ScratchDir dir;
    writeStageFile("data/fase1.txt", "data/bg.png", {});
    for (const CutFile& c : cutFiles) {
        SCOPED_TRACE(c.name);
        writeText("data/bg.png", c.bytes);
        const ChildResult r = runWithAlarm([] {
            try {
                Stage stage("data/fase1.txt");
            } catch (const std::exception&) {
                std::exit(3);
            }
        });
        EXPECT_TRUE(r.exited && r.status == 3) << "thrown; " << describe(r);
        EXPECT_EQ(r.err, "Stage:: error loading background: data/bg.png\n");
    }
}

// The mend: only PNG data reaches the decoder, whatever the file is called. A
// whole, valid image of another format is refused like a broken one, and a
// PNG loads under any name.
TEST(Regression, OnlyPngDataIsLoadedWhateverTheName) {
    ScratchDir dir;
    SDL_Surface* bmp = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 24, 0xFF, 0xFF00, 0xFF0000, 0);
    ASSERT_NE(bmp, nullptr);
    ASSERT_EQ(SDL_SaveBMP(bmp, "data/ship.png"), 0);
    SDL_FreeSurface(bmp);
    const ChildResult r = runWithAlarm([] {
        SpriteBase table;
        table.addSprite("data/ship.png", MainSprite, 100);
    });
    EXPECT_TRUE(r.exited && r.status == 1) << describe(r);
    EXPECT_EQ(r.out, "SpriteBase:: Error getting spritedata/ship.png\n");

    writeFrame("data/ship.bmp", 3, 2);
    SpriteBase table;
    table.addSprite("data/ship.bmp", MainSprite, 100);
    EXPECT_EQ(table.getSurface(MainSprite, 0)->w, 3);
}

} // namespace
