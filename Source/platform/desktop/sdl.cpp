// The native side of the platform seam: a plain frame loop, SDL's own counter
// and SDL 1.2's own surface fields. Images: images.cpp.
#include "frameloop.h"
#include "gamewindow.h"
#include "imagedecode.h"
#include "surfaces.h"

#include <SDL.h>

#include <csignal>
#include <cstddef>
#include <cstring>

void yieldFrame() {}

void pauseFrameLoop(int ms) {
    SDL_Delay(static_cast<Uint32>(ms < 10 ? ms : 10));
}

void loadingStep(int /*done*/, int /*total*/) {}

void loadingEnded() {}

void stageEndReached() {}

void shipLost() {}

bool decodesEveryFormat() {
    return true; // SDL_image
}

int platformTicks() {
    return static_cast<int>(SDL_GetTicks());
}

void copyKeyAndAlpha(const SDL_Surface* from, SDL_Surface* to) {
    // The key is the raw pixel value, as the decoder set it: no mapping.
    SDL_SetColorKey(to, from->flags & (SDL_SRCCOLORKEY | SDL_RLEACCELOK), from->format->colorkey);
    SDL_SetAlpha(to, from->flags & (SDL_SRCALPHA | SDL_RLEACCELOK), from->format->alpha);
}

SDL_Surface* newSurfaceWithPixels(const SDL_Surface* from) {
    const SDL_PixelFormat* f = from->format;
    // SDL clears the pixels of a surface it makes, only for them to be written
    // over here: they are made here instead, whole rows at once, and handed
    // over to the surface, which frees them with itself.
    const size_t bytes = static_cast<size_t>(from->h) * from->pitch;
    void* pixels = SDL_malloc(bytes > 0 ? bytes : 1);
    if (pixels == nullptr) {
        return nullptr;
    }
    if (bytes > 0) {
        std::memcpy(pixels, from->pixels, bytes);
    }
    SDL_Surface* to = SDL_CreateRGBSurfaceFrom(pixels, from->w, from->h, f->BitsPerPixel,
                                               from->pitch, f->Rmask, f->Gmask, f->Bmask, f->Amask);
    if (to == nullptr) {
        SDL_free(pixels);
        return nullptr;
    }
    to->flags &= ~SDL_PREALLOC;
    return to;
}

bool surfaceColorKey(const SDL_Surface* s, uint32_t& key) {
    if ((s->flags & SDL_SRCCOLORKEY) == 0) {
        return false;
    }
    key = s->format->colorkey;
    return true;
}

uint8_t surfaceAlpha(const SDL_Surface* s) {
    return s->format->alpha;
}

bool surfaceBlends(const SDL_Surface* s) {
    return (s->flags & SDL_SRCALPHA) != 0;
}

void nameWindow(const char* caption, SDL_Surface* icon, const char* shortName) {
    if (icon != nullptr) {
        SDL_WM_SetIcon(icon, nullptr);
    }
    SDL_WM_SetCaption(caption, shortName != nullptr ? shortName : caption);
}

void defaultQuitSignals() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}
