#include "control.h"

#include "SDL_collide.h"
#include "frameloop.h"
#include "gameclock.h"
#include "gamedefs.h"
#include "imagefile.h"

#include <cstdlib>
#include <iostream>
#include <utility>

namespace {

// Pixels per millisecond; y grows downwards.
constexpr float kLeftSpeed = -kPlayerSideSpeed;
constexpr float kRightSpeed = kPlayerSideSpeed;
constexpr float kUpSpeed = -kPlayerUpSpeed;
constexpr float kDownSpeed = kPlayerDownSpeed;
constexpr float kFlyAwaySpeed = -kPlayerFlyOutSpeed;

} // namespace

Control::Control() : mBeginTick(0), mGameTick(0), mCurrentStage(1) {
    // Enemies of a kind share their frame files: each is decoded once. The
    // player waits for this loading: it is shown (in the browser's page).
    ImageLoadSession decodeOnce(eLoadingShown::Yes);
    try {
        mStage = std::make_unique<Stage>(kStageFile);
    } catch (...) {
        std::cerr << "Exception during stage creation" << std::endl;
        std::exit(1);
    }
    mPCs.push_back(new PC(kPlayerFile));
    std::cout << "Contro:: init ok" << std::endl;
    mBeginTick = gameTick();
}

Control::Control(std::unique_ptr<Stage> stage, std::unique_ptr<PC> player)
    : mStage(std::move(stage)), mBeginTick(0), mGameTick(0), mCurrentStage(1) {
    mPCs.push_back(player.release());
    std::cout << "Contro:: init ok" << std::endl;
    mBeginTick = gameTick();
}

Control::~Control() {
    for (PC* pc : mPCs) {
        delete pc;
    }
}

void Control::doEvents(unsigned int mask) {
    PC* pc = mPCs[0];
    pc->setVelocity(0.0f, 0.0f);
    if (mStage->stageEnded()) {
        mask = 0;
        pc->setVelocityY(kFlyAwaySpeed);
        pc->stageOver();
    }
    // Later keys overwrite earlier ones: right beats left, down beats up.
    if (mask & kMaskLeft) {
        pc->setVelocityX(kLeftSpeed);
    }
    if (mask & kMaskRight) {
        pc->setVelocityX(kRightSpeed);
    }
    if (mask & kMaskUp) {
        pc->setVelocityY(kUpSpeed);
    }
    if (mask & kMaskDown) {
        pc->setVelocityY(kDownSpeed);
    }
}

void Control::doLogic() {
    mGameTick = gameTick();
    testNewActors();
    updateCoords();
    testCollisions();
    updateStage();
}

void Control::startAt(int stageMs) {
    const int now = gameTick();
    mBeginTick = static_cast<int>(static_cast<unsigned>(now) - static_cast<unsigned>(stageMs));
    mStage->startAt(now, stageMs);
    for (NPC& npc : mStage->getNPCs()) {
        if (npc.mayAppear(stageMs) && !npc.isOut()) {
            npc.placeInFlight(stageMs, now);
        }
    }
}

void Control::testNewActors() {
    for (PC* pc : mPCs) {
        if (pc->getState() == eInitial) {
            pc->setState(MainSprite);
        }
    }
    const int elapsed = elapsedMs(mGameTick, mBeginTick);
    // Every enemy is looked at: the roster is sorted, but a late one must
    // not hold back those behind it.
    for (NPC& npc : mStage->getNPCs()) {
        if (npc.mayAppear(elapsed) && !npc.isOut()) {
            std::cout << "Control:: enemy on screen, time: " << elapsed << std::endl;
            npc.goOut();
        }
    }
}

void Control::testNewProjectiles() {
    for (NPC& npc : mStage->getNPCs()) {
        if (npc.shoot(mGameTick) && npc.isOut()) {
            // Enemies do not fire yet.
        }
    }
}

void Control::updateCoords() {
    for (PC* pc : mPCs) {
        if (pc->drawableState()) {
            pc->updatePosition(mGameTick);
        }
    }
    for (NPC& npc : mStage->getNPCs()) {
        if (npc.drawableState() && npc.isOut()) {
            npc.updatePosition(mGameTick);
        }
    }
    for (Projectile& shot : mProjectiles) {
        shot.updatePosition(mGameTick);
    }
}

void Control::testCollisions() {
    // Enemies still waiting above the window take part too: after the stage
    // the ship flies up to where they wait.
    for (NPC& npc : mStage->getNPCs()) {
        for (PC* pc : mPCs) {
            if (!pc->drawableState() || !npc.drawableState()) {
                continue;
            }
            if (SDL_CollidePixel(pc->getSurface(), truncToPixel(pc->getCoordX()),
                                 truncToPixel(pc->getCoordY()), npc.getSurface(),
                                 truncToPixel(npc.getCoordX()), truncToPixel(npc.getCoordY()))) {
                npc.setState(Exploding);
                pc->setState(Exploding);
                npc.setVelocity(0.0f, 0.0f);
                mStage->stop();
                std::cout << "Control:: NPC/PC collision" << std::endl;
                shipLost();
            }
        }
    }
}

void Control::cleanUp() {
    if (mStage->stageEnded()) {
        bool stillOnScreen = false;
        for (PC* pc : mPCs) {
            stillOnScreen = stillOnScreen || pc->getCoordY() > 0.0f;
        }
        (void)stillOnScreen; // the stage does not end on it yet
    }
    for (NPC& npc : mStage->getNPCs()) {
        (void)npc; // finished enemies stay in the roster
    }
    for (const Projectile& shot : mProjectiles) {
        (void)shot.mayRemove(); // shots are not retired yet
    }
}

void Control::updateStage() {
    const bool ended = mStage->stageEnded();
    mStage->calcCurrentSurface(mGameTick);
    if (!ended && mStage->stageEnded()) {
        stageEndReached();
    }
}
