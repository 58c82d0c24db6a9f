#ifndef JOGO_ENUMERATIONS_H
#define JOGO_ENUMERATIONS_H

// What an actor is doing. The value also picks the actor's frame list, so the
// numbers are those the player and enemy files use for a frame's state.
enum eActorState : int {
    eInitial = 0,     // just built; the player waits here for the first tick
    Invulnerable = 1, // nothing enters it; animates like MainSprite if set
    MainSprite = 2,   // alive; frames loop
    SteerLeft = 3,    // nothing enters it; animates like MainSprite if set
    SteerRight = 4,   // nothing enters it; animates like MainSprite if set
    Exploding = 5,    // frames play once, then the actor goes to Remove
    Remove = 6        // finished; invisible and inert unless its file gives frames
};

// Number of frame lists in a frame table: one per eActorState.
constexpr int kActorStateCount = 7;

// The kind of shot an actor would fire; it sets the shot's speed and power.
enum eProjectileType : int { eBullet = 0, Laser = 1 };

#endif
