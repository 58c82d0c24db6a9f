/*
 * Checks the thin layer over SDL: surface creation, blitting and the cut from float coordinates to
 * pixels. Surfaces are made small and compared by their fields or pixel by pixel.
 */
#include "surfaces.h"
#include "wrappers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>

namespace {

// Steps by pitch, not width times 4, since SDL may pad rows; all 32 bits are returned.
uint32_t pixelAt(SDL_Surface* s, int x, int y) {
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
    return v;
}

TEST(Wrappers, CreateSurfacePassesItsArgumentsInOrder) {
    GenericSurface* s =
        CreateSurface(SDL_SWSURFACE, 5, 3, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 5);
    EXPECT_EQ(s->h, 3);
    EXPECT_EQ(s->format->BitsPerPixel, 32);
    EXPECT_EQ(s->format->Rmask, 0x00FF0000u);
    EXPECT_EQ(s->format->Amask, 0xFF000000u);
    FreeSurface(s);
    FreeSurface(nullptr); // ignored
}

TEST(Wrappers, BlitWithoutSourceRectangleCopiesTheWholeImage) {
    SurfacePtr dest(CreateSurface(SDL_SWSURFACE, 6, 6, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0));
    SurfacePtr src(CreateSurface(SDL_SWSURFACE, 2, 3, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0));
    SDL_FillRect(dest.get(), nullptr, 0);
    SDL_FillRect(src.get(), nullptr, 0x00123456);
    // Only the position counts, as SDL ignores the size in a destination rectangle. The 2x3 image
    // at (3, 2) must fill columns 3 to 4 and rows 2 to 4 and nothing else.
    GenericRect at = {3, 2, 0, 0};
    BlitSurface(src.get(), nullptr, dest.get(), &at);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 3 && x < 5 && y >= 2 && y < 5;
            EXPECT_EQ(pixelAt(dest.get(), x, y) & 0xFFFFFF, inside ? 0x123456u : 0u)
                << "at " << x << "," << y;
        }
    }
}

// A plain cast of a float outside int's range, or of NaN, is undefined in C++, so these inputs
// have fixed results: the nearest int limit, and 0 for NaN.
TEST(Wrappers, TruncToPixelTruncatesTowardZeroAndSaturates) {
    const struct {
        float in;
        int out;
    } cases[] = {
        {12.9f, 12},      {-3.7f, -3},
        {-0.5f, 0},       {-10.7f, -10},
        {1e20f, INT_MAX}, {-1e20f, INT_MIN},
        {0.0f, 0},        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(truncToPixel(c.in), c.out) << c.in;
    }
}

} // namespace
