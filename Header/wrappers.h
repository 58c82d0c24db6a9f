#ifndef JOGO_WRAPPERS_H
#define JOGO_WRAPPERS_H

// The game's own names for SDL's image and rectangle types and for three of
// its surface calls. Headers that only pass images around include this one
// instead of SDL.h.

#include <SDL_video.h>

#include <cstdint>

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

// A window coordinate truncated toward zero to whole pixels. Values beyond
// the int range (an enemy that has fallen for hours) saturate instead of
// being undefined.
int truncToPixel(float coord);

#endif
