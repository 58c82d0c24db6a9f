#ifndef JOGO_PROJECTILE_H
#define JOGO_PROJECTILE_H

#include "enumerations.h"

class SpriteBase;

// A shot: position (window pixels), velocity (px/ms), power, and whether it
// has hit something. Lasers fall at 1.0 px/ms with power 25, everything else
// at 0.5 px/ms with power 10. It borrows the frame table it would be drawn
// from and never reads it. Nothing in the game fires one yet.
class Projectile {
  public:
    // The shot's clock starts at the game tick of its construction, so its
    // first update moves it only by the time it has been in flight.
    Projectile(SpriteBase* s, float x, float y, eProjectileType type);

    void markAsCollided() { mCollided = true; }
    void setVelocity(float x, float y);
    float getCoordX() const { return mCoordX; }
    void setCoordX(float coordX) { mCoordX = coordX; }
    float getCoordY() const { return mCoordY; }
    void setCoordY(float coordY) { mCoordY = coordY; }
    int getPower() const { return mPower; }
    void setPower(int power) { mPower = power; }

    // Moves by the velocity times the ms since the last update (game tick).
    void updatePosition(int gameTick);

    // True once the shot is strictly outside the 800x600 window or has hit.
    bool mayRemove() const;

  private:
    float mVelocity[2];
    float mCoordX;
    float mCoordY;
    [[maybe_unused]] SpriteBase* pSprite; // for drawing, once shots are drawn
    int mPower;
    int mLastDrawTime;
    bool mCollided;
};

#endif
