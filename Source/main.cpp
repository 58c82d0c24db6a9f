/*
 * Runs a small demo in which two sprites and a third, faster one bounce around the screen, and
 * tests the third against the other two pixel by pixel. Each pass of the loop in xmain turns
 * sprites at the edges, moves them by elapsed time, tests for overlap, then redraws the whole
 * screen. Sprites draw to the shared screen surface, so the video mode has to be set before the
 * first draw.
 */
#include "sprite.h"

#include "SDL_collide.h"
#include "fatal.h"
#include "gamedefs.h"
#include "gamewindow.h"
#include "imagefile.h"
#include "wrappers.h"

#include <SDL.h>

#include <cstdlib>
#include <iostream>
#include <vector>

// Null until xmain sets the video mode. SDL owns this surface and releases it in SDL_Quit, so it
// must not go to SDL_FreeSurface.
SDL_Surface* screen = nullptr;

Sprite::Sprite(std::string file)
    : mSurf(LoadImage(file), SDL_FreeSurface), mVelocity{0.0f, 0.0f}, mLastDraw(0), mX(0.0f),
      mY(0.0f), dead(false) {}

Sprite::~Sprite() = default;

// Velocities are in pixels per millisecond: 0.3 over a 10 ms frame moves 3 pixels. The first call
// only records the time, as zero means there is no earlier one to measure from.
void Sprite::calc(int t) {
    if (dead) {
        return;
    }
    if (mLastDraw != 0) {
        const float delta = static_cast<float>(t - mLastDraw);
        mX += mVelocity[0] * delta;
        mY += mVelocity[1] * delta;
    }
    mLastDraw = t;
}

void Sprite::collide() {
    if (dead) {
        return;
    }
    // Only while still heading past the edge: a sprite that overshot turns
    // back once and is not flipped again on the next frame.
    if (mY + static_cast<float>(mSurf->h) >= static_cast<float>(kScreenHeight) &&
        mVelocity[1] > 0.0f) {
        mVelocity[1] = -mVelocity[1];
    } else if (mY < 0.0f && mVelocity[1] < 0.0f) {
        mVelocity[1] = -mVelocity[1];
    }
    // Tested apart from the vertical axis, so a sprite in a corner reverses both ways in one call.
    if (mX + static_cast<float>(mSurf->w) >= static_cast<float>(kScreenWidth) &&
        mVelocity[0] > 0.0f) {
        mVelocity[0] = -mVelocity[0];
    } else if (mX < 0.0f && mVelocity[0] < 0.0f) {
        mVelocity[0] = -mVelocity[0];
    }
}

void Sprite::draw() {
    if (dead) {
        return;
    }
    // Built anew for each blit because SDL writes the clipped rectangle back into it; the zero
    // sizes are ignored.
    SDL_Rect dest = {static_cast<Sint16>(getX()), static_cast<Sint16>(getY()), 0, 0};
    SDL_UpperBlit(mSurf.get(), nullptr, screen, &dest);
}

int Sprite::getX() const {
    return truncToPixel(mX);
}

int Sprite::getY() const {
    return truncToPixel(mY);
}

void Sprite::setVelocity(float x, float y) {
    mVelocity[0] = x;
    mVelocity[1] = y;
}

void Sprite::setCoord(float x, float y) {
    mX = x;
    mY = y;
}

namespace {

// Call this before the first collide(), which reads the surface's size without a null check.
void requireImage(Sprite& sprite, const char* file) {
    if (sprite.getSurf() == nullptr) {
        fatalError(std::cerr, std::string("Demo:: Unable to load image: ") + file);
    }
}

} // namespace

int xmain(int /*argc*/, char* /*argv*/[]) {
    // Events on a thread of SDL's own where SDL can (not on Windows).
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | eventThreadFlag()) < 0) {
        fatalError(std::cerr, std::string("Demo:: Unable to init SDL: ") + SDL_GetError());
    }
    screen = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 32, SDL_HWSURFACE | SDL_DOUBLEBUF);
    if (screen == nullptr) {
        // Copied first, since SDL_Quit may change SDL's error text.
        const std::string reason = SDL_GetError();
        SDL_Quit();
        fatalError(std::cerr, "Demo:: Unable to switch video mode: " + reason);
    }
    // Its own name in a task bar, beside the game's.
    nameWindow("Jogo collision demo", nullptr, "Jogo demo");
    SDL_ShowCursor(SDL_ENABLE);

    bool quit = false;
    std::vector<Sprite> vs;
    for (int i = 0; i < 2; ++i) {
        vs.push_back(Sprite(kDemoSpriteFile));
        requireImage(vs.back(), kDemoSpriteFile);
        vs.back().setVelocity(0.3f, 0.3f);
        // The generator is not seeded: the demo starts the same way every run.
        const int y = std::rand() % 400;
        // Drawn after y: swapping the two calls would change the repeatable starting positions.
        const int x = std::rand() % 600;
        vs.back().setCoord(static_cast<float>(x), static_cast<float>(y));
    }
    Sprite pr(kDemoTouchFile);
    requireImage(pr, kDemoTouchFile);
    pr.setVelocity(1.0f, 1.0f);
    pr.setCoord(0.0f, 0.0f);

    std::cout << 8 << screen->format->colorkey << std::endl;

    while (!quit) {
        const int t = static_cast<int>(SDL_GetTicks());
        for (Sprite& s : vs) {
            s.collide();
            s.calc(t);
        }
        pr.collide();
        pr.calc(t);
        for (Sprite& s : vs) {
            if (SDL_CollidePixel(pr.getSurf(), pr.getX(), pr.getY(), s.getSurf(), s.getX(),
                                 s.getY())) {
                s.kill();
            }
        }
        SDL_Rect all = {0, 0, kScreenWidth, kScreenHeight};
        // Blits cover only the sprites' own areas, so without this old positions would leave
        // trails.
        SDL_FillRect(screen, &all, 0);
        for (Sprite& s : vs) {
            s.draw();
        }
        pr.draw();
        SDL_Flip(screen);

        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_KEYDOWN) {
                quit = true;
            }
        }
        const int t2 = static_cast<int>(SDL_GetTicks()) - t;
        // Holds a pass to about 10 ms: one that took 4 waits 6 more, one that took 10 or longer
        // doesn't wait.
        if (t2 <= 9) {
            SDL_Delay(static_cast<Uint32>(10 - t2));
        }
    }
    SDL_Quit();
    return 0;
}
