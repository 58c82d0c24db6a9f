// The enemy file: the fuzzed bytes are data/enemy.txt, beside small frames of
// every layout. The enemy is built and copied the way the stage's roster
// copies it (the copies share one frame table and outlive the original),
// then the copies come out, fall, animate, explode and are drawn.

#include "SDL_collide.h"
#include "fuzz_support.h"
#include "npc.h"

#include <cstdlib>
#include <list>
#include <memory>

namespace {

void play(std::list<NPC>& roster) {
    UI& ui = fuzzScreen();
    SDL_Surface* ship = referenceFrames()[0];
    int t = 0;
    for (int frame = 0; frame < 80; ++frame) {
        t += 41;
        if (frame == 30) {
            roster.front().setState(Exploding);
            roster.front().setVelocity(0.0f, 0.0f);
        }
        if (frame == 60) {
            roster.back().setState(Remove);
        }
        for (NPC& npc : roster) {
            if (npc.mayAppear(t) && !npc.isOut()) {
                npc.goOut();
            }
            if (npc.drawableState() && npc.isOut()) {
                npc.updatePosition(t);
            }
            (void)npc.shoot(t);
            if (npc.drawableState()) {
                // The ship sits where the enemy's column meets the window's middle.
                (void)SDL_CollidePixel(ship, truncToPixel(npc.getCoordX()), 300, npc.getSurface(),
                                       truncToPixel(npc.getCoordX()),
                                       truncToPixel(npc.getCoordY()));
            }
        }
        ui.drawNPC(roster);
    }
    NPC& last = roster.back();
    for (int state = Invulnerable; state < kActorStateCount; ++state) {
        last.setState(static_cast<eActorState>(state));
        if (last.drawableState()) {
            collideEverywhere(last.getSurface(), -2, 7);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzTextFile(data, size, "data/enemy.txt", [] {
        auto original = std::make_unique<NPC>("data/enemy.txt", 100);
        std::list<NPC> roster;
        roster.push_back(*original);
        roster.push_back(NPC(*original));
        NPC third("data/npc.txt", 0);
        third = *original; // assignment drops the other table
        roster.push_back(third);
        original.reset();
        play(roster);
    });
}
