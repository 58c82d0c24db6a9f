#include "npc.h"

#include "actorfile.h"
#include "gameclock.h"
#include "gamedefs.h"
#include "gamerandom.h"

namespace {

// The two leading values an enemy keeps.
constexpr size_t kAttackInterval = fieldIndex(kEnemyLayout.head, "atk_interval");
constexpr size_t kHealth = fieldIndex(kEnemyLayout.head, "health");

} // namespace

NPC::NPC(std::string npc_file, int time)
    : Actor(npc_file), mAppearTime(time), mIsOut(false), mAttackInterval(0), mLastAttackTime(time) {
    ActorFile file(npc_file, "NPC");
    const FieldValues head = file.values(kEnemyLayout.head);
    mAttackInterval = head.number(kAttackInterval);
    mHealth = head.number(kHealth);

    const int bitmap_count = file.count(kEnemyLayout);
    mFrames = std::make_shared<SpriteBase>();
    pSprite = mFrames.get();
    file.readFrames(*pSprite, bitmap_count, kEnemyLayout);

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
