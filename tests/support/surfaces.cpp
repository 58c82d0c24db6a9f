/*
 * Makes white 32-bit surfaces whose pixels differ only in alpha.
 */
#include "surfaces.h"

#include <cstring>

SurfacePtr makeSurface32(int w, int h, uint8_t alpha) {
    SurfacePtr s(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF,
                                      0xFF000000));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            setAlpha32(s.get(), x, y, alpha);
        }
    }
    return s;
}

void setAlpha32(SDL_Surface* s, int x, int y, uint8_t alpha) {
    // Replaces the whole pixel, colour included: alpha 0x80 stores 0x80FFFFFF. Coordinates are not
    // checked, so they must lie inside the surface.
    const uint32_t value = (static_cast<uint32_t>(alpha) << 24) | 0x00FFFFFF;
    std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4, &value, 4);
}
