// The player file: the fuzzed bytes are data/pc_1.txt, beside small frames of
// every layout. The ship is built, steered, drawn and tested against an enemy
// frame tick by tick the way the controller does it, then explodes, then
// flies off after the end of the stage.

#include "SDL_collide.h"
#include "fuzz_support.h"
#include "pc.h"

#include <vector>

namespace {

void steer(PC& pc, unsigned mask) {
    pc.setVelocity(0.0f, 0.0f);
    if (pc.isStageOver()) {
        pc.setVelocityY(-0.7f);
        return;
    }
    if (mask & 2) {
        pc.setVelocityX(-0.4f);
    }
    if (mask & 1) {
        pc.setVelocityX(0.4f);
    }
    if (mask & 4) {
        pc.setVelocityY(-0.25f);
    }
    if (mask & 8) {
        pc.setVelocityY(0.18f);
    }
}

void play(PC& pc) {
    UI& ui = fuzzScreen();
    std::vector<PC*> players{&pc};
    SDL_Surface* enemy = referenceFrames()[2];
    const unsigned masks[] = {0, 1, 2 | 4, 8, 1 | 8, 2, 4, 4, 4, 0};
    int t = 0;
    for (int frame = 0; frame < 90; ++frame) {
        if (frame == 40) {
            pc.setState(Exploding);
        }
        if (frame == 60) {
            pc.setState(MainSprite);
            pc.stageOver();
        }
        t += 37;
        steer(pc, masks[frame % 10]);
        if (pc.getState() == eInitial) {
            pc.setState(MainSprite);
        }
        if (pc.drawableState()) {
            pc.updatePosition(t);
        }
        if (pc.drawableState()) {
            // The enemy waits on the ship's right edge.
            GenericSurface* ship = pc.getSurface();
            const int x = truncToPixel(pc.getCoordX());
            const int y = truncToPixel(pc.getCoordY());
            (void)SDL_CollidePixel(ship, x, y, enemy, x + ship->w - 2, y + ship->h / 2);
        }
        ui.drawPC(&players);
    }
    // Every state's first frame against the reference frames.
    for (int state = eInitial; state < kActorStateCount; ++state) {
        pc.setState(static_cast<eActorState>(state));
        if (pc.drawableState()) {
            collideEverywhere(pc.getSurface(), 3, 5);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzTextFile(data, size, "data/pc_1.txt", [] {
        PC pc("data/pc_1.txt");
        play(pc);
    });
}
