/*
 * Thin forwards to SDL's surface calls, plus the conversion from float coordinates to whole
 * pixels.
 */
#include "wrappers.h"

#include <SDL.h>

#include <climits>

GenericSurface* CreateSurface(uint32_t flags, uint32_t w, uint32_t h, uint32_t bpp, uint32_t r,
                              uint32_t g, uint32_t b, uint32_t a) {
    return SDL_CreateRGBSurface(flags, static_cast<int>(w), static_cast<int>(h),
                                static_cast<int>(bpp), r, g, b, a);
}

void BlitSurface(GenericSurface* src, GenericRect* srcrect, GenericSurface* dest,
                 GenericRect* destrect) {
    SDL_UpperBlit(src, srcrect, dest, destrect);
}

void FreeSurface(GenericSurface* s) {
    SDL_FreeSurface(s);
}

// Cuts toward zero, so 3.9 gives 3 and -0.5 gives 0. Out-of-range values are clamped first because
// casting them to int is undefined.
int truncToPixel(float coord) {
    // 2147483648.0f is the first float past INT_MAX; NaN falls to 0.
    if (coord >= 2147483648.0f) {
        return INT_MAX;
    }
    if (coord < -2147483648.0f) {
        return INT_MIN;
    }
    if (coord != coord) {
        return 0;
    }
    return static_cast<int>(coord);
}
