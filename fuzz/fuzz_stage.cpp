// The stage file: the fuzzed bytes are data/fase1.txt, beside a small valid
// background, frames and enemy file. The stage is built and played the way
// the controller plays it, without the player's file: enemies come out at
// their times, fall, meet a fixed ship, and the background scrolls and is
// drawn every tick.

#include "SDL_collide.h"
#include "fuzz_support.h"
#include "stage.h"

#include <cstdlib>
#include <stdexcept>

namespace {

void play(Stage& stage) {
    UI& ui = fuzzScreen();
    SDL_Surface* ship = referenceFrames()[0];
    const int shipX = 380;
    const int shipY = 560;
    int t = 0;
    for (int frame = 0; frame < 48; ++frame) {
        // Small steps first, then ever larger ones: a minute-long stage ends.
        t += frame < 32 ? 97 : 4000 * frame;
        for (NPC& npc : stage.getNPCs()) {
            if (npc.mayAppear(t) && !npc.isOut()) {
                npc.goOut();
            }
        }
        for (NPC& npc : stage.getNPCs()) {
            if (npc.drawableState() && npc.isOut()) {
                npc.updatePosition(t);
            }
        }
        for (NPC& npc : stage.getNPCs()) {
            if (npc.drawableState() &&
                SDL_CollidePixel(ship, shipX, shipY, npc.getSurface(),
                                 truncToPixel(npc.getCoordX()), truncToPixel(npc.getCoordY()))) {
                npc.setState(Exploding);
                npc.setVelocity(0.0f, 0.0f);
                stage.stop();
            }
        }
        stage.calcCurrentSurface(t);
        ui.drawBackground(&stage);
        ui.drawNPC(stage.getNPCs());
    }
    ui.flip();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzTextFile(data, size, "data/fase1.txt", [] {
        Stage stage("data/fase1.txt");
        play(stage);
    });
}
