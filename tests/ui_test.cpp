/*
 * Draws frames of a tiny game into a surface in memory and reads pixels back to see what landed
 * where. The fixture writes the data files before a test makes its Control and UI; frame then sets
 * the clock, takes events, runs the logic and draws background, ship and enemies in that order.
 * The tests next move an enemy by hand and redraw without running the logic, so it stays exactly
 * where they put it. The last test needs no screen: it feeds hand-made SDL events to applyEvent.
 */
#include "control.h"
#include "gamedata.h"
#include "jogo.h"
#include "pixels.h"
#include "png.h"
#include "scratch.h"
#include "ui.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

// The screen draws on SDL's dummy video driver: a real 800x600 surface in
// memory. Small data: a grey background, a red 40x40 ship, a blue 20x20 enemy.
class UITest : public ::testing::Test {
  protected:
    // Constructed before SetUp runs, so the relative data/ paths there already fall inside the
    // scratch folder.
    ScratchDir dir;
    FakeClock clock;
    void SetUp() override {
        writeSmallGame({0});
        // The first window shows the bottom 600 of the 1000 rows, from row 400 on, hence 0x606060
        // in the checks. The darker upper part would show up if drawing started at the wrong end.
        writeBytes("data/bg.png", encodePng(rgbaImage(800, 1000, [](int, int y) -> uint32_t {
                       return y < 400 ? 0x202020FFu : 0x606060FFu; // the first window is grey
                   })));
        writeBytes("data/ship.png", encodePng(solidImage(40, 40, 0xFF0000FFu)));
        writeBytes("data/enemy.png", encodePng(solidImage(20, 20, 0x0000FFFFu)));
    }
    void frame(Control& c, UI& ui, int at) {
        // The time must be set before doLogic, which is to see this frame's time and not the last
        // one's.
        FakeClock::now = at;
        c.doEvents(0);
        c.doLogic();
        ui.drawBackground(c.getStage());
        ui.drawPC(c.getPCs());
        ui.drawNPC(c.getNPCs());
        ui.flip();
    }
};

TEST_F(UITest, ComposesBackgroundThenShipThenEnemies) {
    Control control;
    UI ui;
    SDL_Surface* screen = ui.getScreen();
    ASSERT_NE(screen, nullptr);
    frame(control, ui, 10);
    EXPECT_TRUE(near(rgbAt(screen, 5, 5), 0x606060u)) << "bottom of the background first";
    EXPECT_TRUE(near(rgbAt(screen, 390, 570), 0xFF0000u)) << "the ship at (380, 560)";

    NPC& enemy = control.getNPCs().front();
    ASSERT_TRUE(enemy.isOut());
    // Cut to -10, the 20 columns run from -10 to 9, and 20.9 gives rows 20 to 39. So (9, 39) is
    // the last blue corner, while column 10 and row 19 are already background.
    enemy.setCoordX(-10.7f); // drawn from column -10, clipped
    enemy.setCoordY(20.9f);
    ui.drawBackground(control.getStage());
    ui.drawNPC(control.getNPCs());
    EXPECT_TRUE(near(rgbAt(screen, 0, 20), 0x0000FFu));
    EXPECT_TRUE(near(rgbAt(screen, 9, 39), 0x0000FFu));
    EXPECT_TRUE(near(rgbAt(screen, 10, 20), 0x606060u));
    EXPECT_TRUE(near(rgbAt(screen, 0, 19), 0x606060u));
}

TEST_F(UITest, EnemiesAreDrawnOverTheShip) {
    writeFrame("data/boom.png", 40, 40, 0); // invisible explosion: the hit leaves the blue on top
    Control control;
    UI ui;
    frame(control, ui, 10);
    NPC& enemy = control.getNPCs().front();
    // The enemy covers only the top left quarter of the 40x40 ship: (385, 565) lies in both and
    // must be blue, (405, 585) lies in the ship alone and stays red.
    enemy.setCoordX(380.0f);
    enemy.setCoordY(560.0f);
    enemy.setVelocity(0, 0);
    FakeClock::now = 11;
    ui.drawBackground(control.getStage());
    ui.drawPC(control.getPCs());
    ui.drawNPC(control.getNPCs());
    EXPECT_TRUE(near(rgbAt(ui.getScreen(), 385, 565), 0x0000FFu));
    EXPECT_TRUE(near(rgbAt(ui.getScreen(), 405, 585), 0xFF0000u));
}

TEST_F(UITest, WhatIsNotOutOrHasNoFrameOrIsFarAwayIsNotDrawn) {
    // Two enemies, one due at time 0 and one at 1000000: at time 10 the first is out and the
    // second still waits.
    writeStageFile("data/fase1.txt", "data/bg.png",
                   {{"data/npc.txt", 0}, {"data/npc.txt", 1000000}});
    Control control;
    UI ui;
    frame(control, ui, 10);
    auto it = control.getNPCs().begin();
    NPC& out = *it++;
    NPC& waiting = *it;
    ASSERT_TRUE(out.isOut());
    ASSERT_FALSE(waiting.isOut());
    // Put inside the window, so that only its waiting state can keep it from being drawn.
    waiting.setCoordX(100.0f);
    waiting.setCoordY(100.0f);

    const struct {
        const char* name;
        float y;
    } farAway[] = {
        // 65536 + 100 narrowed to 16 bits would be 100: a ghost inside the window.
        {"fallen one wrap below", 65636.0f},
        {"just below the window", 600.0f},
        {"far above", -65436.0f},
        {"beyond any int", 1e12f},
    };
    out.setCoordX(300.0f);
    for (const auto& c : farAway) {
        SCOPED_TRACE(c.name);
        out.setCoordY(c.y);
        ui.drawBackground(control.getStage());
        ui.drawNPC(control.getNPCs());
        // Steps of 5 cannot miss an enemy 20 rows high, and column 305 lies within its columns 300
        // to 319. -65436 would also wrap to 100 in 16 bits.
        for (int y = 0; y < 600; y += 5) {
            ASSERT_TRUE(near(rgbAt(ui.getScreen(), 305, y), 0x606060u)) << "row " << y;
        }
        EXPECT_TRUE(near(rgbAt(ui.getScreen(), 105, 105), 0x606060u)) << "the waiting enemy";
    }
    // The counterpart of y = 600 above: one pixel higher, the enemy's top row falls on the
    // window's last row, 599.
    out.setCoordY(599.0f);
    ui.drawNPC(control.getNPCs());
    EXPECT_TRUE(near(rgbAt(ui.getScreen(), 305, 599), 0x0000FFu)) << "one row inside is drawn";

    // Same position as the check before, so only the change of state can make the enemy vanish.
    out.setState(Remove);
    ui.drawBackground(control.getStage());
    ui.drawNPC(control.getNPCs());
    EXPECT_TRUE(near(rgbAt(ui.getScreen(), 305, 599), 0x606060u)) << "no Remove frames";
}

TEST(ApplyEvent, ArrowsSetAndClearTheirBitsEscapeEnds) {
    // Fills the key fields whatever the type, so the window close and mouse button cases carry a
    // key code that must be ignored. The event is zeroed first to leave no field undefined.
    auto key = [](Uint8 type, SDLKey sym) {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = type;
        e.key.type = type;
        e.key.keysym.sym = sym;
        return e;
    };
    const struct {
        const char* name;
        std::vector<SDL_Event> events;
        unsigned mask;
        bool done;
    } cases[] = {
        {"right", {key(SDL_KEYDOWN, SDLK_RIGHT)}, kMaskRight, false},
        {"left and right",
         {key(SDL_KEYDOWN, SDLK_LEFT), key(SDL_KEYDOWN, SDLK_RIGHT)},
         kMaskLeft | kMaskRight,
         false},
        {"up and down",
         {key(SDL_KEYDOWN, SDLK_UP), key(SDL_KEYDOWN, SDLK_DOWN)},
         kMaskUp | kMaskDown,
         false},
        {"pressed and released in one pump",
         {key(SDL_KEYDOWN, SDLK_UP), key(SDL_KEYUP, SDLK_UP)},
         0,
         false},
        {"release without press", {key(SDL_KEYUP, SDLK_DOWN)}, 0, false},
        {"escape pressed", {key(SDL_KEYDOWN, SDLK_ESCAPE)}, 0, true},
        {"escape released alone", {key(SDL_KEYUP, SDLK_ESCAPE)}, 0, true},
        {"events after escape still count",
         {key(SDL_KEYDOWN, SDLK_ESCAPE), key(SDL_KEYDOWN, SDLK_LEFT)},
         kMaskLeft,
         true},
        {"other keys", {key(SDL_KEYDOWN, SDLK_SPACE), key(SDL_KEYDOWN, SDLK_a)}, 0, false},
        {"window close", {key(SDL_QUIT, SDLK_ESCAPE)}, 0, false},
        {"mouse button", {key(SDL_MOUSEBUTTONDOWN, SDLK_RIGHT)}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned mask = 0;
        bool done = false;
        // Mask and done carry over from event to event, as in one pump of the queue: up pressed
        // then released ends at 0, and done stays true after a later arrow.
        for (const SDL_Event& e : c.events) {
            applyEvent(e, mask, done);
        }
        EXPECT_EQ(mask, c.mask);
        EXPECT_EQ(done, c.done);
    }
    unsigned held = kMaskRight | kMaskDown;
    bool done = false;
    applyEvent(key(SDL_KEYUP, SDLK_RIGHT), held, done);
    EXPECT_EQ(held, kMaskDown) << "a release clears only its own bit";
}

} // namespace
