/*
 * Gives a game actor its movement and its stepping through animation frames. Both take the current
 * time and measure from a time kept by the last move or frame change. State and step together pick
 * the frame in pSprite, which starts null and must be set before frames are asked for.
 */
#include "actor.h"

#include "gameclock.h"

Actor::Actor(std::string /*adress*/)
    : mCoordX(0.0f), mCoordY(0.0f), mHealth(100), mState(eInitial),
      mProjectile(eBullet), mVelocity{0.0f, 0.0f}, mCurrentStateStep(0), mLastDrawType(0),
      mLastAnimChange(0), mLastDrawTime(0), pSprite(nullptr) {}

Actor::~Actor() = default;

void Actor::setState(eActorState s) {
    // Setting the same state again keeps the animation where it is; only a change restarts it.
    if (s != mState) {
        mCurrentStateStep = 0;
    }
    mState = s;
}

void Actor::setVelocity(float x, float y) {
    mVelocity[0] = x;
    mVelocity[1] = y;
}

GenericSurface* Actor::getSurface() {
    return pSprite->getSurface(mState, mCurrentStateStep);
}

void Actor::updatePosition(int /*time*/) {}

bool Actor::drawableState() {
    return pSprite->getStepCount(mState) != 0;
}

void Actor::moveStep(int time) {
    const int delta = elapsedMs(time, mLastDrawTime);
    mLastDrawTime = time;
    mCoordX = mCoordX + static_cast<float>(delta) * mVelocity[0];
    mCoordY = mCoordY + static_cast<float>(delta) * mVelocity[1];
}

void Actor::animationStep(int time) {
    const int elapsed = elapsedMs(time, mLastAnimChange);
    if (pSprite->getDelay(mState, mCurrentStateStep) >= elapsed) {
        return;
    }
    // The explosion plays once: its last frame leads to Remove instead of wrapping to step 0.
    if (mState == Exploding && mCurrentStateStep + 1 == pSprite->getStepCount(Exploding)) {
        mState = Remove;
        mCurrentStateStep = 0;
    } else {
        // One frame at most per call: time beyond the delay is not carried over.
        mCurrentStateStep = (mCurrentStateStep + 1) % pSprite->getStepCount(mState);
    }
    mLastAnimChange = time;
}
