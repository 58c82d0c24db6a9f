#ifndef JOGO_TEST_PIXELS_H
#define JOGO_TEST_PIXELS_H

// Reading what was drawn on a 32-bit surface (the screen under SDL's dummy
// driver).

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

// The 0xRRGGBB colour of pixel (x, y) of a 32-bit surface.
inline uint32_t rgbAt(SDL_Surface* s, int x, int y) {
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
    return v & 0xFFFFFF;
}

// SDL's alpha blitter may draw an opaque pixel a level or two off its colour.
inline ::testing::AssertionResult near(uint32_t actual, uint32_t expected) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = (actual >> shift) & 0xFF;
        const int e = (expected >> shift) & 0xFF;
        if (a - e > 2 || e - a > 2) {
            char text[64];
            std::snprintf(text, sizeof text, "0x%06x is not near 0x%06x", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

#endif
