// The native side of the platform seam: a plain frame loop, SDL's own counter
// and SDL 1.2's own surface fields. Images: native_image.cpp.
#include "platform.h"

#include <SDL.h>

#include <csignal>
#include <cstddef>
#include <cstring>

void yieldFrame() {}

void loadingStep(int /*done*/, int /*total*/) {}

int platformTicks() {
    return static_cast<int>(SDL_GetTicks());
}

void copyKeyAndAlpha(const SDL_Surface* from, SDL_Surface* to) {
    // The key is the raw pixel value, as the decoder set it: no mapping.
    SDL_SetColorKey(to, from->flags & (SDL_SRCCOLORKEY | SDL_RLEACCELOK), from->format->colorkey);
    SDL_SetAlpha(to, from->flags & (SDL_SRCALPHA | SDL_RLEACCELOK), from->format->alpha);
}

bool copyPixels(const SDL_Surface* from, SDL_Surface* to) {
    if (SDL_LockSurface(to) != 0) {
        return false;
    }
    const size_t row = static_cast<size_t>(from->w) * from->format->BytesPerPixel;
    for (int y = 0; y < from->h; ++y) {
        std::memcpy(static_cast<uint8_t*>(to->pixels) + static_cast<ptrdiff_t>(y) * to->pitch,
                    static_cast<const uint8_t*>(from->pixels) +
                        static_cast<ptrdiff_t>(y) * from->pitch,
                    row);
    }
    SDL_UnlockSurface(to);
    return true;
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

void nameWindow(const char* caption, SDL_Surface* icon) {
    if (icon != nullptr) {
        SDL_WM_SetIcon(icon, nullptr);
    }
    SDL_WM_SetCaption(caption, caption);
}

void defaultQuitSignals() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}
