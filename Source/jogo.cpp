#include "jogo.h"

#include "frameloop.h"

#include <SDL.h>

#include <utility>

void applyEvent(const SDL_Event& e, unsigned int& mask, bool& done) {
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) {
        return;
    }
    unsigned int bit = 0;
    switch (e.key.keysym.sym) {
    case SDLK_UP:
        bit = kMaskUp;
        break;
    case SDLK_DOWN:
        bit = kMaskDown;
        break;
    case SDLK_LEFT:
        bit = kMaskLeft;
        break;
    case SDLK_RIGHT:
        bit = kMaskRight;
        break;
    case SDLK_ESCAPE:
        // A release counts too: Escape may already be down when the window opens.
        done = true;
        return;
    default:
        return;
    }
    if (e.type == SDL_KEYDOWN) {
        mask |= bit;
    } else {
        mask &= ~bit;
    }
}

Jogo::Jogo() : Jogo(std::make_unique<Control>()) {}

Jogo::Jogo(std::unique_ptr<Control> control) : mControl(std::move(control)) {
    mUI = std::make_unique<UI>("Jogo", (*mControl->getPCs())[0]->shipFrame());
}

Jogo::Jogo(std::unique_ptr<Control> control, std::unique_ptr<UI> ui)
    : mControl(std::move(control)), mUI(std::move(ui)) {}

void Jogo::replaceControl(std::unique_ptr<Control> control) {
    mControl = std::move(control);
}

Jogo::~Jogo() {
    mControl.reset();
    mUI.reset();
}

void Jogo::run() {
    // No pacing: motion follows the millisecond clock, not the frame count.
    // The yield does nothing natively; the browser shows the frame there.
    bool more = true;
    while (more) {
        more = frame();
        yieldFrame();
    }
}

bool Jogo::pumpEvents() {
    SDL_Event e;
    // The whole queue, even after Escape: later key events still count.
    while (SDL_PollEvent(&e)) {
        applyEvent(e, mMask, mDone);
    }
    return !mDone;
}

void Jogo::setSteering(std::function<unsigned int(unsigned int)> steering) {
    mSteering = std::move(steering);
}

bool Jogo::frame() {
    const bool more = pumpEvents();
    mControl->doEvents(mSteering ? mSteering(mMask) : mMask);
    mControl->doLogic();
    mUI->drawBackground(mControl->getStage());
    mUI->drawPC(mControl->getPCs());
    mUI->drawNPC(mControl->getNPCs());
    mUI->flip();
    return more;
}
