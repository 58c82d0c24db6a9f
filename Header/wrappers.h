#ifndef JOGO_WRAPPERS_H
#define JOGO_WRAPPERS_H

// The game's own names for SDL's image and rectangle types and for three of
// its surface calls. Headers that only pass images around include this one
// instead of SDL.h.

#include <SDL_endian.h>
#include <SDL_video.h>

#include <cstdint>
#include <cstring>

using GenericSurface = SDL_Surface;
using GenericRect = SDL_Rect;

// A new surface owned by the caller, or null when SDL cannot make one. The
// arguments go to SDL_CreateRGBSurface unchanged: flags, width, height, bits
// per pixel, then the red, green, blue and alpha masks.
GenericSurface* CreateSurface(uint32_t flags, uint32_t w, uint32_t h, uint32_t bpp, uint32_t r,
                              uint32_t g, uint32_t b, uint32_t a);

// Copies src (all of it when srcrect is null) onto dest at destrect's x and y.
// SDL clips the copy; its result is not reported.
void BlitSurface(GenericSurface* src, GenericRect* srcrect, GenericSurface* dest,
                 GenericRect* destrect);

// Releases a surface; a null surface is ignored.
void FreeSurface(GenericSurface* s);

// The value of one pixel, whose first byte is at `p`, on a surface of `bytes`
// (1 to 4) bytes per pixel: SDL keeps it in the machine's byte order, and
// SDL_GetRGBA and the colour key read it so. Reads only the pixel's own
// bytes; 0 for any other size.
inline uint32_t PixelValue(const uint8_t* p, int bytes) {
    switch (bytes) {
    case 1:
        return p[0];
    case 2: {
        uint16_t v16;
        std::memcpy(&v16, p, sizeof v16);
        return v16;
    }
    case 3:
        if (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
            return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
        }
        return (static_cast<uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
    case 4: {
        uint32_t v32;
        std::memcpy(&v32, p, sizeof v32);
        return v32;
    }
    default:
        return 0;
    }
}

// A window coordinate truncated toward zero to whole pixels. Values beyond
// the int range (an enemy that has fallen for hours) saturate instead of
// being undefined.
int truncToPixel(float coord);

#endif
