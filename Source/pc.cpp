#include "pc.h"

#include "actorfile.h"
#include "gamedefs.h"

#include <iostream>

PC::PC(std::string pc_file) : Actor(pc_file), mStageOver(false) {
    ActorFile file(pc_file, "PC");
    const int nsprites = file.count(kPlayerLayout);
    mFrames = std::make_unique<SpriteBase>();
    pSprite = mFrames.get();
    file.readFrames(*pSprite, nsprites, kPlayerLayout);
    // Frame 0 of MainSprite places the ship: centred, just below the window.
    // Its first update pulls it up onto the bottom edge.
    mCoordX = static_cast<float>(kScreenWidth / 2 - pSprite->getSurface(MainSprite, 0)->w / 2);
    mCoordY = static_cast<float>(kScreenHeight);
    std::cout << "PC:: player carregado: " << pc_file << std::endl;
}

PC::~PC() = default;

void PC::updatePosition(int time) {
    moveStep(time);

    GenericSurface* frame = getSurface();
    const int w = frame->w;
    const int h = frame->h;
    if (mCoordX < 0.0f) {
        mCoordX = 0.0f;
    }
    if (mCoordY < 0.0f && !mStageOver) {
        mCoordY = 0.0f;
    } else if (mCoordY < static_cast<float>(-h)) {
        // After the stage the ship rises until its bottom edge meets the top
        // of the window, just out of sight, and waits there.
        mCoordY = static_cast<float>(-h);
    }
    // The right edge after the left: a frame wider than the window ends up
    // at a negative x.
    if (mCoordX > static_cast<float>(kScreenWidth - w)) {
        mCoordX = static_cast<float>(kScreenWidth - w);
    }
    if (mCoordY > static_cast<float>(kScreenHeight - h)) {
        mCoordY = static_cast<float>(kScreenHeight - h);
    }

    animationStep(time);
}

void PC::stageOver() {
    mStageOver = true;
}
