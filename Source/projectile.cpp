/*
 * Moves a shot by its velocity, in pixels a millisecond, and tells when it has left the screen or
 * is marked as collided.
 */
#include "projectile.h"

#include "gameclock.h"
#include "gamedefs.h"

Projectile::Projectile(SpriteBase* s, float x, float y, eProjectileType type)
    : mVelocity{0.0f, 0.5f}, mCoordX(x), mCoordY(y), pSprite(s), mPower(10),
      mLastDrawTime(gameTick()), mCollided(false) {
    if (type == Laser) {
        mVelocity[1] = 1.0f;
        mPower = 25;
    }
}

void Projectile::setVelocity(float x, float y) {
    mVelocity[0] = x;
    mVelocity[1] = y;
}

void Projectile::updatePosition(int gameTick) {
    // Time since the last update, not a fixed step, sets the distance: 16 ms at 0.5 adds 8 to y.
    const int delta = elapsedMs(gameTick, mLastDrawTime);
    mCoordX = mCoordX + static_cast<float>(delta) * mVelocity[0];
    mCoordY = mCoordY + static_cast<float>(delta) * mVelocity[1];
    mLastDrawTime = gameTick;
}

// A shot exactly on an edge still counts as on the screen.
bool Projectile::mayRemove() const {
    if (mCoordX < 0.0f || mCoordX > static_cast<float>(kScreenWidth)) {
        return true;
    }
    if (mCoordY < 0.0f || mCoordY > static_cast<float>(kScreenHeight)) {
        return true;
    }
    return mCollided;
}
