#ifndef JOGO_ACTOR_H
#define JOGO_ACTOR_H

#include "enumerations.h"
#include "spritebase.h"
#include "wrappers.h"

#include <string>

// A character that moves over the stage and is drawn from a frame table: the
// player and the enemies. Units: window pixels for the position of the
// current frame's top-left corner (y grows downwards), pixels per millisecond
// for the velocity, milliseconds of the game tick for the clocks.
//
// The actor borrows its frame table: the derived class decides who owns it.
// Copies share the table.
class Actor {
  public:
    // `adress` names the actor's data file; the derived class reads it.
    explicit Actor(std::string adress);
    virtual ~Actor();

    float getCoordX() const { return mCoordX; }
    float getCoordY() const { return mCoordY; }
    void setCoordX(float coordX) { mCoordX = coordX; }
    void setCoordY(float coordY) { mCoordY = coordY; }

    eActorState getState() const { return mState; }
    // Entering another state restarts its animation at frame 0; setting the
    // state the actor is already in changes nothing.
    void setState(eActorState s);

    void setVelocity(float x, float y);
    void setVelocityX(float v) { mVelocity[0] = v; }
    void setVelocityY(float v) { mVelocity[1] = v; }
    float getVelocityX() const { return mVelocity[0]; }
    float getVelocityY() const { return mVelocity[1]; }

    int getHealth() const { return mHealth; }
    // Index of the frame shown, within the current state's frames.
    int getStateStep() const { return mCurrentStateStep; }

    // The frame to show now; it belongs to the frame table. Only ask while
    // drawableState() holds: a state without frames ends the program.
    GenericSurface* getSurface();

    // Moves and animates the actor to the game tick `time` (ms). The base
    // does nothing.
    virtual void updatePosition(int time);

    // True when the current state has at least one frame. An actor that is
    // not drawable is neither drawn, moved nor tested for collisions.
    bool drawableState();

  protected:
    // Moves by the velocity times the milliseconds since the last move.
    void moveStep(int time);
    // Shows the next frame once the current one has been up strictly longer
    // than its delay; the last explosion frame leads to Remove.
    void animationStep(int time);

    float mCoordX;
    float mCoordY;
    int mHealth;
    eActorState mState;
    eProjectileType mProjectile;
    float mVelocity[2];
    int mCurrentStateStep;
    int mLastDrawType;
    int mLastAnimChange;
    int mLastDrawTime;
    SpriteBase* pSprite;
};

#endif
