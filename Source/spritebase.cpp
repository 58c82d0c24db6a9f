/*
 * Holds animation frames as two parallel lists for each state, one of surfaces and one of delays.
 * addSprite appends to both, so a step is simply a frame's place in loading order. getSurface and
 * getDelay check the state and then the step before they index.
 */
#include "spritebase.h"

#include "fatal.h"
#include "imagefile.h"

#include <SDL.h>

#include <iostream>
#include <sstream>

SpriteBase::SpriteBase() = default;

SpriteBase::~SpriteBase() {
    // Every entry gives back one surface reference here, so code that got a pointer from
    // getSurface must not free it.
    for (auto& frames : pSurfaces) {
        for (GenericSurface* surface : frames) {
            SDL_FreeSurface(surface);
        }
    }
}

void SpriteBase::checkState(int state) {
    if (state < 0 || state >= kActorStateCount) {
        std::ostringstream line;
        line << "SpriteBase:: invalid state=" << state;
        fatalError(std::cout, line.str());
    }
}

// Indexes pSurfaces[state] without a test of its own, so checkState has to run first.
void SpriteBase::checkStep(int state, int step) const {
    // A negative step becomes huge as an index, so it fails the same test.
    if (static_cast<size_t>(static_cast<unsigned>(step)) >= pSurfaces[state].size()) {
        std::ostringstream line;
        line << "SpriteBase:: a non-existing sprite was requested, state=" << state
             << " step=" << step;
        fatalError(std::cout, line.str());
    }
}

void SpriteBase::addSprite(std::string file, int state, int delay) {
    checkState(state);
    GenericSurface* surface = LoadImage(file);
    if (surface == nullptr) {
        fatalError(std::cout, "SpriteBase:: Error getting sprite" + file);
    }
    pSurfaces[state].push_back(surface);
    std::cout << "SpriteBase:: loaded " << file << " state=" << state << " delay=" << delay
              << std::endl;
    // checkStep measures pSurfaces only; getDelay stays in range because each surface gets its
    // delay here.
    mDelay[state].push_back(delay);
}

int SpriteBase::getStepCount(int state) {
    checkState(state);
    return static_cast<int>(pSurfaces[state].size());
}

GenericSurface* SpriteBase::getSurface(int state, int step) {
    checkState(state);
    checkStep(state, step);
    return pSurfaces[state][static_cast<size_t>(step)];
}

int SpriteBase::getDelay(int state, int step) {
    checkState(state);
    checkStep(state, step);
    return mDelay[state][static_cast<size_t>(step)];
}
