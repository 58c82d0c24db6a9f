#ifndef JOGO_SURFACES_H
#define JOGO_SURFACES_H

// What SDL keeps of a surface beside its pixels: its colour key and alpha,
// and a copy with its pixels. Game code asks here rather than read SDL's
// fields, which the browser's SDL does not keep. Sides: desktop/sdl.cpp,
// browser/platform.cpp.

#include <SDL_video.h>

#include <cstdint>

// True, with the key in `key`, when SDL keeps a colour key for `s`. The
// browser's SDL keeps none where the game can read it: there it is false.
bool surfaceColorKey(const SDL_Surface* s, uint32_t& key);

// The surface alpha SDL keeps for `s` (SDL_SetAlpha's; 255 is opaque). The
// browser's SDL keeps none where the game can read it: there it is 255.
uint8_t surfaceAlpha(const SDL_Surface* s);

// True when SDL blends `s` as it blits it (SDL_SetAlpha's SDL_SRCALPHA): by
// its surface alpha, or by each pixel's alpha where the format has one. The
// browser's SDL keeps no such flag where the game can read it: there it is
// false.
bool surfaceBlends(const SDL_Surface* s);

// Gives `to` the colour key and surface alpha of `from` (same size and
// format), as SDL keeps them. The browser's SDL keeps neither where the game
// can read them: there it does nothing.
void copyKeyAndAlpha(const SDL_Surface* from, SDL_Surface* to);

// A new surface of the size and pixel format (masks, bits) of `from`,
// holding its pixels wherever SDL keeps them, owned by the caller: natively
// every byte of its rows; in the browser also the canvas that blits draw
// from, which it shares with `from` (the game never draws into an image), so
// it draws exactly as `from` does. No palette, colour key or alpha
// (copyKeyAndAlpha). Null when SDL cannot make one.
SDL_Surface* newSurfaceWithPixels(const SDL_Surface* from);

#endif
