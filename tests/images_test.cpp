// Images a modder may give the game: every kind of PNG as a frame (loaded by
// the frame table, drawn by the screen on SDL's dummy driver, tested for
// collisions) and as the background, PNGs that are cut short or damaged, and
// sizes the window does not expect.

#include "SDL_collide.h"
#include "child.h"
#include "control.h"
#include "gamedata.h"
#include "gamelines.h"
#include "imagefile.h"
#include "pixels.h"
#include "png.h"
#include "scratch.h"
#include "stage.h"
#include "surfaces.h"
#include "ui.h"
#include "wrappers.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// A kind of PNG, 3x2 pixels: every pixel shows `colour` except (0, 0), which
// is transparent when the kind can say so and `colour` otherwise.
struct Kind {
    const char* name;
    PngImage image;
    uint32_t colour; // 0xRRGGBB as a paint program shows it
    bool clearCorner;
};

PngImage packed(int colorType, int depth, std::vector<uint8_t> rows) {
    PngImage image;
    image.width = 3;
    image.height = 2;
    image.colorType = colorType;
    image.bitDepth = depth;
    image.rows = std::move(rows);
    return image;
}

std::vector<Kind> kinds() {
    std::vector<Kind> all;
    PngImage palette = packed(3, 8, {0, 1, 1, 1, 1, 1});
    palette.palette = {1, 2, 3, 200, 40, 40};
    palette.trns = {0};
    all.push_back({"palette, colour 0 transparent", palette, 0xC82828, true});

    PngImage palette4 = packed(3, 4, {0x11, 0x10, 0x11, 0x10});
    palette4.palette = {1, 2, 3, 40, 200, 40};
    all.push_back({"4-bit palette, opaque", palette4, 0x28C828, false});

    all.push_back(
        {"8-bit grey", packed(0, 8, {0x90, 0x90, 0x90, 0x90, 0x90, 0x90}), 0x909090, false});
    std::vector<uint8_t> grey16;
    for (int i = 0; i < 6; ++i) {
        grey16.insert(grey16.end(), {0x90, 0x12});
    }
    all.push_back({"16-bit grey", packed(0, 16, grey16), 0x909090, false});

    PngImage greyKey = packed(0, 8, {0x10, 0x90, 0x90, 0x90, 0x90, 0x90});
    greyKey.trns = {0x00, 0x10}; // grey level 0x10 is transparent
    all.push_back({"8-bit grey, one level transparent", greyKey, 0x909090, true});

    all.push_back({"grey and alpha",
                   packed(4, 8, {0x90, 0, 0x90, 255, 0x90, 255, 0x90, 255, 0x90, 255, 0x90, 255}),
                   0x909090, true});

    std::vector<uint8_t> rgb16;
    for (int i = 0; i < 6; ++i) {
        rgb16.insert(rgb16.end(), {0x12, 0x34, 0xAB, 0xCD, 0x56, 0x78});
    }
    all.push_back({"16-bit RGB", packed(2, 16, rgb16), 0x12AB56, false});

    all.push_back({"1-bit grey", packed(0, 1, {0xE0, 0xE0}), 0xFFFFFF, false});
    return all;
}

// The player file of a ship with one frame.
void shipOf(const std::string& image) {
    writePlayerFile("data/pc_1.txt", {{image, MainSprite, 100}});
}

// Tests that open the game's window on SDL's dummy driver. SDL is shut down
// after each: a thread it leaves running would trouble the leak checker in
// the forked children of the tests that follow.
struct ScreenTest : ::testing::Test {
    ScratchDir dir;
    FakeClock clock;
    void TearDown() override { SDL_Quit(); }
};

TEST_F(ScreenTest, FramesOfEveryPngKindLoadDrawAndCollide) {
    UI ui;
    SDL_Surface* screen = ui.getScreen();
    SurfacePtr dot = makeSurface32(1, 1);
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        writeBytes("data/ship.png", encodePng(k.image));
        shipOf("data/ship.png");
        PC ship("data/pc_1.txt");
        ship.setState(MainSprite);
        SDL_Surface* frame = ship.getSurface();
        ASSERT_EQ(frame->w, 3);
        ASSERT_EQ(frame->h, 2);

        // Placed at (10, 20): its last column is 12, its last row 21.
        EXPECT_EQ(SDL_CollidePixel(frame, 10, 20, dot.get(), 12, 21), 1) << "last pixel";
        EXPECT_EQ(SDL_CollidePixel(dot.get(), 12, 20, frame, 10, 20), 1) << "last column";
        EXPECT_EQ(SDL_CollidePixel(frame, 10, 20, dot.get(), 13, 21), 0) << "past the last column";
        EXPECT_EQ(SDL_CollidePixel(frame, 10, 20, dot.get(), 12, 22), 0) << "past the last row";
        EXPECT_EQ(SDL_CollidePixel(frame, 10, 20, dot.get(), 10, 20), k.clearCorner ? 0 : 1)
            << "the corner";

        SDL_FillRect(screen, nullptr, 0);
        std::vector<PC*> players{&ship};
        ship.setCoordX(100.0f);
        ship.setCoordY(50.0f);
        ui.drawPC(&players);
        EXPECT_TRUE(near(rgbAt(screen, 102, 51), k.colour)) << "last pixel";
        EXPECT_TRUE(near(rgbAt(screen, 101, 50), k.colour));
        EXPECT_TRUE(near(rgbAt(screen, 100, 50), k.clearCorner ? 0 : k.colour)) << "the corner";
        EXPECT_EQ(rgbAt(screen, 103, 51), 0u) << "nothing right of the frame";
        EXPECT_EQ(rgbAt(screen, 102, 52), 0u) << "nothing below it";
    }
}

TEST_F(ScreenTest, BackgroundsOfEveryPngKindAreDrawn) {
    UI ui;
    SDL_Surface* screen = ui.getScreen();
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        // The kind's second pixel, opaque in every kind, repeated over a
        // background one window tall and one row more.
        const size_t pixelBytes = k.image.rows.size() / 6;
        PngImage bg = k.image;
        bg.width = 800;
        bg.height = 601;
        if (k.image.bitDepth >= 8) {
            bg.rows.clear();
            for (int i = 0; i < 800 * 601; ++i) {
                bg.rows.insert(bg.rows.end(), k.image.rows.begin() + pixelBytes,
                               k.image.rows.begin() + 2 * pixelBytes);
            }
        } else {
            // Every pixel index 1 (4-bit palette) or white (1-bit grey).
            bg.rows.assign(static_cast<size_t>((800 * bg.bitDepth + 7) / 8) * 601,
                           k.image.colorType == 3 ? 0x11 : 0xFF);
        }
        writeBytes("data/bg.png", encodePng(bg));
        writeStageFile("data/fase1.txt", "data/bg.png", {});
        Stage stage("data/fase1.txt");
        stage.calcCurrentSurface(0);
        EXPECT_EQ(stage.getCurrentSurfaceRect()->y, 1);
        SDL_FillRect(screen, nullptr, 0);
        ui.drawBackground(&stage);
        for (const auto& p :
             {std::make_pair(0, 0), std::make_pair(799, 599), std::make_pair(400, 300)}) {
            EXPECT_TRUE(near(rgbAt(screen, p.first, p.second), k.colour))
                << "at " << p.first << "," << p.second;
        }
    }
}

// The game's frame loop without the keyboard: frames 16 ms apart.
void play(Control& control, UI& ui, int frames, unsigned mask = 0) {
    for (int i = 0; i < frames; ++i) {
        FakeClock::now += 16;
        control.doEvents(mask);
        control.doLogic();
        ui.drawBackground(control.getStage());
        ui.drawPC(control.getPCs());
        ui.drawNPC(control.getNPCs());
        ui.flip();
    }
}

TEST_F(ScreenTest, OneByOneImagesPlayAsShipEnemyAndBackground) {
    writeSmallGame({0});
    writeBytes("data/ship.png", encodePng(solidImage(1, 1, 0xFF0000FFu)));
    writeBytes("data/enemy.png", encodePng(solidImage(1, 1, 0x0000FFFFu)));
    writeBytes("data/bg.png", encodePng(solidImage(1, 1, 0x00FF00FFu)));
    Control control;
    UI ui;
    SDL_FillRect(ui.getScreen(), nullptr, 0);
    play(control, ui, 1);
    EXPECT_TRUE(control.getStage()->stageEnded()) << "one row: over at the first tick";
    EXPECT_TRUE(near(rgbAt(ui.getScreen(), 0, 0), 0x00FF00)) << "the background's one pixel";
    PC& ship = *control.getPCs()->front();
    EXPECT_EQ(ship.getCoordX(), 400.0f);
    EXPECT_TRUE(near(rgbAt(ui.getScreen(), 400, 599), 0xFF0000)) << "the ship on the bottom row";

    NPC& enemy = control.getNPCs().front();
    ASSERT_TRUE(enemy.isOut());
    EXPECT_EQ(SDL_CollidePixel(ship.getSurface(), 400, 599, enemy.getSurface(), 400, 599), 1);
    EXPECT_EQ(SDL_CollidePixel(ship.getSurface(), 400, 599, enemy.getSurface(), 401, 599), 0);

    play(control, ui, 100);
    EXPECT_EQ(ship.getCoordY(), -1.0f) << "flown off, just out of sight";
    EXPECT_EQ(ship.getState(), MainSprite);
}

TEST_F(ScreenTest, AShipFrameLargerThanTheWindowCoversItAndMeetsTheEnemiesAtOnce) {
    writeSmallGame({0});
    writeBytes("data/ship.png", encodePng(solidImage(1000, 700, 0xFF0000FFu)));
    writeFrame("data/boom.png", 1000, 700, 0); // an invisible explosion
    Control control;
    UI ui;
    play(control, ui, 1);
    PC& ship = *control.getPCs()->front();
    // Centred it would start at x -100; held in the window from the right it
    // ends at 800 - 1000, and its bottom row on the window's last row.
    EXPECT_EQ(ship.getCoordX(), -200.0f);
    EXPECT_EQ(ship.getCoordY(), -100.0f);
    // It reaches above the window, where the enemy waits: both explode.
    EXPECT_EQ(ship.getState(), Exploding);
    EXPECT_EQ(control.getNPCs().front().getState(), Exploding);

    SDL_FillRect(ui.getScreen(), nullptr, 0);
    ui.drawPC(control.getPCs());
    EXPECT_EQ(rgbAt(ui.getScreen(), 0, 0), 0u) << "the explosion frame is drawn, not the ship";
    ship.setState(MainSprite);
    ui.drawPC(control.getPCs());
    for (const auto& p : {std::make_pair(0, 0), std::make_pair(799, 599)}) {
        EXPECT_TRUE(near(rgbAt(ui.getScreen(), p.first, p.second), 0xFF0000));
    }
}

// A background narrower than the window covers only its own columns, one
// shorter than the window only its rows, and then the stage is over at the
// first tick. The rest of the window is not drawn by the background.
TEST_F(ScreenTest, BackgroundsOfAnySizePlay) {
    const struct {
        const char* name;
        int w, h;
        bool overAtOnce;
    } cases[] = {
        {"400 wide", 400, 1000, false},
        {"300 tall", 800, 300, true},
        {"599 tall", 800, 599, true},
        {"1x1", 1, 1, true},
        {"wider than the window", 1000, 800, false},
    };
    UI ui;
    SDL_Surface* screen = ui.getScreen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSmallGame({});
        writeBytes("data/bg.png", encodePng(solidImage(c.w, c.h, 0x00FF00FFu)));
        FakeClock::now = 0;
        Control control;
        SDL_FillRect(screen, nullptr, 0);
        play(control, ui, 1);
        EXPECT_EQ(control.getStage()->stageEnded(), c.overAtOnce);
        // Corners of what the background covers, away from the ship.
        EXPECT_TRUE(near(rgbAt(screen, 0, 0), 0x00FF00));
        EXPECT_TRUE(near(rgbAt(screen, std::min(c.w, 800) - 1, 0), 0x00FF00));
        EXPECT_TRUE(near(rgbAt(screen, 0, std::min(c.h, 600) - 1), 0x00FF00));
        if (c.w < 800) {
            EXPECT_EQ(rgbAt(screen, c.w, 0), 0u) << "right of the background";
        }
        if (c.h < 600) {
            EXPECT_EQ(rgbAt(screen, 0, c.h), 0u) << "below the background";
        }
        play(control, ui, 200, 1 | 4);
        PC& ship = *control.getPCs()->front();
        if (c.overAtOnce) {
            EXPECT_EQ(ship.getCoordY(), -40.0f) << "flown off";
        } else {
            EXPECT_EQ(ship.getCoordX(), 760.0f) << "steered right to the edge";
            EXPECT_EQ(ship.getCoordY(), 0.0f) << "and up to the top";
        }
    }
}

// Every strict beginning of a PNG is refused, and the whole file loads; in a
// child with a time limit, since a reader that loops would never return.
TEST(Images, APngCutAtAnyByteIsRefused) {
    ScratchDir dir;
    std::vector<std::vector<uint8_t>> files;
    for (const Kind& k : kinds()) {
        files.push_back(encodePng(k.image));
    }
    files.push_back(encodePng(solidImage(3, 2, 0x11223344)));
    const ChildResult r = runChild([&] {
        limitChildTime(20);
        for (const std::vector<uint8_t>& whole : files) {
            for (size_t n = 0; n < whole.size(); ++n) {
                writeBytes("data/cut.png", {whole.begin(), whole.begin() + static_cast<long>(n)});
                if (GenericSurface* s = LoadImage("data/cut.png")) {
                    std::printf("loaded a cut at %zu of %zu\n", n, whole.size());
                    FreeSurface(s);
                }
            }
            writeBytes("data/cut.png", whole);
            GenericSurface* s = LoadImage("data/cut.png");
            if (s == nullptr) {
                std::printf("the whole file did not load\n");
            }
            FreeSurface(s);
        }
    });
    EXPECT_TRUE(r.exited) << "signal " << r.status;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// A damaged file as the ship's frame and as the background: the frame
// table's line on standard output, or the stage's and the controller's lines
// on standard error; exit status 1 either way.
void expectRefused(const std::vector<uint8_t>& bytes) {
    writeSmallGame({});
    writeBytes("data/ship.png", bytes);
    ChildResult r = runChild([] {
        limitChildTime(10);
        Control control;
    });
    EXPECT_TRUE(r.exited && r.status == 1) << "frame: " << r.status;
    EXPECT_NE(r.out.find("SpriteBase:: Error getting spritedata/ship.png\n"), std::string::npos)
        << r.out;

    writeSmallGame({});
    writeBytes("data/bg.png", bytes);
    r = runChild([] {
        limitChildTime(10);
        Control control;
    });
    EXPECT_TRUE(r.exited && r.status == 1) << "background: " << r.status;
    EXPECT_EQ(gameLines(r.err), "Stage:: error loading background: data/bg.png\n"
                                "Exception during stage creation\n");
}

size_t chunkAt(const std::vector<uint8_t>& png, const char* type) {
    for (size_t i = 8; i + 8 <= png.size(); ++i) {
        if (std::memcmp(&png[i + 4], type, 4) == 0) {
            return i;
        }
    }
    ADD_FAILURE() << "no " << type;
    return 0;
}

TEST(Images, ACutOffPngEndsTheGameWithTheFilesLine) {
    ScratchDir dir;
    const std::vector<uint8_t> whole = encodePng(solidImage(40, 40, 0x3366CCFF));
    for (size_t cut : {size_t{20}, whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        expectRefused({whole.begin(), whole.begin() + static_cast<long>(cut)});
    }
}

TEST(Images, ADamagedChecksumInACriticalChunkEndsTheGame) {
    ScratchDir dir;
    const std::vector<uint8_t> whole = encodePng(solidImage(40, 40, 0x3366CCFF));
    for (const char* chunk : {"IHDR", "IDAT"}) {
        SCOPED_TRACE(chunk);
        std::vector<uint8_t> bad = whole;
        const size_t at = chunkAt(bad, chunk);
        const size_t length = (size_t{bad[at + 2]} << 8) | bad[at + 3];
        bad[at + 8 + length] ^= 0x40; // first byte of its checksum
        expectRefused(bad);
    }
}

// libpng drops an ancillary chunk whose checksum is wrong and says so on
// standard error; the image loads without it. A palette frame that loses its
// tRNS chunk is opaque everywhere, its once transparent colour included.
TEST(Images, ADamagedTransparencyChunkIsDroppedAndTheFrameTurnsOpaque) {
    ScratchDir dir;
    const Kind k = kinds()[0];
    ASSERT_FALSE(k.image.trns.empty());
    std::vector<uint8_t> bad = encodePng(k.image);
    bad[chunkAt(bad, "tRNS") + 8 + k.image.trns.size()] ^= 0x40;
    writeBytes("data/ship.png", bad);
    const ChildResult r = runChild([] {
        SpriteBase table;
        table.addSprite("data/ship.png", MainSprite, 100);
        std::exit(SDL_CollideTransparentPixelTest(table.getSurface(MainSprite, 0), 0, 0) ? 7 : 8);
    });
    EXPECT_EQ(r.status, 7) << "the corner is solid";
    EXPECT_NE(r.err.find("libpng warning: tRNS: CRC error\n"), std::string::npos) << r.err;
}

// The checksum a chunk (type and data) must carry.
// A PNG header may declare up to 16383x30000 RGBA pixels (SDL refuses
// surfaces of 2 GiB or more) in a file of a few hundred bytes. SDL reserves
// the surface but nothing writes it before libpng finds the data missing, so
// the game ends with the usual line and the memory is never really used.
TEST(Images, AHugeDeclaredImageWithoutItsDataEndsTheGameWithoutUsingTheMemory) {
    ScratchDir dir;
    std::vector<uint8_t> png = encodePng(solidImage(16383, 1, 0x808080FFu));
    uint8_t* ihdr = &png[chunkAt(png, "IHDR")];
    const uint8_t height[4] = {0, 0, 0x75, 0x30}; // 30000 rows; the data holds one
    std::memcpy(ihdr + 12, height, 4);
    const uint32_t crc = pngCrc(ihdr + 4, 4 + 13);
    for (int i = 0; i < 4; ++i) {
        ihdr[8 + 13 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    }
    writeBytes("data/ship.png", png);
    const ChildResult r = runChild([] {
        limitChildTime(30);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        GenericSurface* s = LoadImage("data/ship.png");
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        std::printf("%s %ld\n", s == nullptr ? "refused" : "loaded",
                    (after.ru_maxrss - before.ru_maxrss) / 1024);
    });
    ASSERT_EQ(r.status, 0) << r.err;
    long grownMb = -1;
    char verdict[16] = {};
    ASSERT_EQ(std::sscanf(r.out.c_str(), "%15s %ld", verdict, &grownMb), 2) << r.out;
    EXPECT_STREQ(verdict, "refused");
    // 1.9 GiB if it were written; the sanitizers' shadow of it is an eighth.
    EXPECT_LT(grownMb, 400);

    expectRefused(png);
}

} // namespace
