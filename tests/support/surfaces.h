#ifndef JOGO_TEST_SURFACES_H
#define JOGO_TEST_SURFACES_H

// Surfaces made in memory, in the layouts the image loader gives the game.

#include <SDL.h>

#include <cstdint>
#include <memory>

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// 32-bit pixels with the alpha in the top byte, as an RGBA PNG loads; every
// pixel starts with the given alpha (and white colour).
SurfacePtr makeSurface32(int w, int h, uint8_t alpha = 255);
void setAlpha32(SDL_Surface* s, int x, int y, uint8_t alpha);

#endif
