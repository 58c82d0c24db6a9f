#include "jogo.h"

#include "frameloop.h"
#include "gameclock.h"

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
    HeldKeys keys;
    run(keys, nullptr);
}

eRunEnd Jogo::run(FrameInput& input, FrameObserver* observer) {
    // Paced frames: the platform's time when the first was played, and when
    // the loop last yielded.
    bool firstPaced = true;
    int shownFrom = 0;
    int yieldedAt = 0;
    while (input.nextFrame()) {
        // Each paced frame is played when its time since the first has come;
        // a slow machine plays it late, with the same tick.
        const int due = mUI ? input.frameDueMs() : -1;
        if (due >= 0) {
            if (firstPaced) {
                firstPaced = false;
                shownFrom = platformTicks();
                yieldedAt = shownFrom;
            }
            int early = due - elapsedMs(platformTicks(), shownFrom);
            if (early > 0 || elapsedMs(platformTicks(), yieldedAt) >= kLongestUnshownMs) {
                yieldFrame();
                yieldedAt = platformTicks();
                early = due - elapsedMs(yieldedAt, shownFrom);
            }
            while (early > 0 && pumpEvents()) {
                pauseFrameLoop(early);
                early = due - elapsedMs(platformTicks(), shownFrom);
            }
        }
        unsigned int mask = 0;
        const bool more = frame(input, mask);
        if (observer != nullptr && !observer->frameDone(*this, mask)) {
            return eRunEnd::ObserverDone;
        }
        if (mUI && due < 0) {
            yieldFrame();
        }
        if (!more) {
            return eRunEnd::Escape;
        }
    }
    return eRunEnd::InputEnded;
}

bool Jogo::pumpEvents() {
    SDL_Event e;
    // The whole queue, even after Escape: later key events still count.
    while (SDL_PollEvent(&e)) {
        applyEvent(e, mMask, mDone);
    }
    return !mDone;
}

bool Jogo::frame() {
    HeldKeys keys;
    unsigned int mask = 0;
    return frame(keys, mask);
}

bool Jogo::frame(FrameInput& input, unsigned int& mask) {
    const bool more = mUI ? pumpEvents() : true;
    mask = input.frameMask(mMask);
    mControl->doEvents(mask);
    mControl->doLogic();
    if (mUI) {
        mUI->drawBackground(mControl->getStage());
        mUI->drawPC(mControl->getPCs());
        mUI->drawNPC(mControl->getNPCs());
        mUI->flip();
    }
    return more;
}
