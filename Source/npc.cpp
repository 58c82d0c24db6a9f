#include "npc.h"

#include "actorfile.h"
#include "gameclock.h"
#include "gamedefs.h"
#include "gamerandom.h"

NPC::NPC(std::string npc_file, int time)
    : Actor(npc_file), mAppearTime(time), mIsOut(false), mAttackInterval(0), mLastAttackTime(time) {
    ActorFile file(npc_file, "NPC");
    file.word();    // trajetoria: every enemy falls the same way
    file.word();    // projectile_file
    file.integer(); // bonus_chance
    file.word();    // bonus_file
    mAttackInterval = file.integer();
    file.integer(); // score_worth
    mHealth = file.integer();

    const int bitmap_count = file.integer();
    if (bitmap_count <= 0) {
        file.fail("number of bitmaps must be > 0");
    }
    mFrames = std::make_shared<SpriteBase>();
    pSprite = mFrames.get();
    // State 0 is refused although it names eInitial: an enemy never waits in it.
    file.readFrames(*pSprite, bitmap_count, Invulnerable);

    // Bottom edge on the top of the window, left edge at a random column,
    // drawn after the frames are loaded.
    mCoordY = -static_cast<float>(pSprite->getSurface(MainSprite, 0)->h);
    mCoordX = static_cast<float>(randomColumn());
    setVelocity(0.0f, kFallSpeed);
    setState(MainSprite);
}

void NPC::placeInFlight(int stageMs, int now) {
    // In 64 bits: an appearance time far below zero must not wrap.
    const long long fallen = static_cast<long long>(stageMs) - mAppearTime;
    mCoordY += static_cast<float>(static_cast<double>(fallen) * kFallSpeed);
    mLastDrawTime = now;
    mIsOut = true;
}

void NPC::updatePosition(int time) {
    if (mLastDrawTime == 0) {
        mLastDrawTime = time;
    }
    moveStep(time);
    animationStep(time);
}

bool NPC::shoot(int time) const {
    return elapsedMs(time, mLastAttackTime) > mAttackInterval;
}
