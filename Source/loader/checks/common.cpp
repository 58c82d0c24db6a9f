#include "checks.h"

#include <SDL.h>

#include <climits>

// The decoder writes the first image's pixels without looking at what it got
// from SDL: a surface SDL refuses (too large) is null, and one with no pixels
// has a null pixel buffer.
bool sdlMakesPixelsFor(long long w, long long h, int bits) {
    if (w <= 0 || h <= 0 || w > INT_MAX || h > INT_MAX) {
        return false;
    }
    SDL_Surface* probe = SDL_CreateRGBSurface(SDL_SWSURFACE, static_cast<int>(w),
                                              static_cast<int>(h), bits, 0, 0, 0, 0);
    const bool made = probe != nullptr && probe->pixels != nullptr;
    SDL_FreeSurface(probe);
    return made;
}
