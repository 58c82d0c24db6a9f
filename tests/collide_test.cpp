/*
 * Checks the pixel, bounding-box and bounding-circle collision tests against small images whose
 * solid pixels are known. Most tests walk a table of named cases; the images are built in memory,
 * wrapped around a buffer of exact size, or written as PNGs and loaded through SDL_image. The
 * pixel test works on shared pixels while the box and circle tests also count touching edges, so
 * the same placement can give different answers.
 */
#include "SDL_collide.h"
#include "png.h"
#include "scratch.h"
#include "surfaces.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Placed {
    int x, y;
};

// Two 10x10 images: fully opaque unless a case says otherwise.
struct PixelCase {
    const char* name;
    Placed a, b;
    int aw, ah, bw, bh;
    int expected;
};

// An image 10 wide at x 0 covers columns 0 to 9, so B at 10 shares nothing and B at 9 shares one
// column. In the last case A's right edge, 2147483642 + 10, does not fit an int; wrapped to a
// negative number it would land on B.
TEST(CollidePixel, OpaqueImagesCollideWhereTheyShareAPixel) {
    const PixelCase cases[] = {
        {"side by side, no shared column", {0, 0}, {10, 0}, 10, 10, 10, 10, 0},
        {"column 9 shared", {0, 0}, {9, 0}, 10, 10, 10, 10, 1},
        {"row 9 shared", {0, 0}, {0, 9}, 10, 10, 10, 10, 1},
        {"one above the other, no shared row", {0, 0}, {0, 10}, 10, 10, 10, 10, 0},
        {"corner pixel shared", {0, 0}, {9, 9}, 10, 10, 10, 10, 1},
        {"B left of A", {20, 0}, {10, 0}, 10, 10, 10, 10, 0},
        {"B above A", {0, 20}, {0, 10}, 10, 10, 10, 10, 0},
        {"negative positions overlapping", {-5, -5}, {-14, -14}, 10, 10, 10, 10, 1},
        {"identical place", {3, 4}, {3, 4}, 10, 10, 10, 10, 1},
        {"A of width 0", {0, 0}, {0, 0}, 0, 10, 10, 10, 0},
        {"A of height 0", {0, 0}, {0, 0}, 10, 0, 10, 10, 0},
        {"B of width 0", {0, 0}, {5, 5}, 10, 10, 0, 10, 0},
        {"1x1 inside a large image", {0, 0}, {999, 599}, 1000, 600, 1, 1, 1},
        {"near the int limit, apart", {2147483647 - 5, 0}, {-2147483647 - 1, 0}, 10, 10, 10, 10, 0},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        SurfacePtr a = makeSurface32(c.aw, c.ah);
        SurfacePtr b = makeSurface32(c.bw, c.bh);
        EXPECT_EQ(SDL_CollidePixel(a.get(), c.a.x, c.a.y, b.get(), c.b.x, c.b.y), c.expected);
        EXPECT_EQ(SDL_CollidePixel(b.get(), c.b.x, c.b.y, a.get(), c.a.x, c.a.y), c.expected)
            << "with A and B swapped";
    }
}

TEST(CollidePixel, OnlyFullyOpaquePixelsCount) {
    // A opaque everywhere but at one pixel; B has alpha 254 everywhere but at one pixel.
    SurfacePtr a = makeSurface32(10, 10);
    SurfacePtr b = makeSurface32(10, 10, 254);
    EXPECT_EQ(SDL_CollidePixel(a.get(), 0, 0, b.get(), 0, 0), 0) << "alpha 254 is not solid";

    setAlpha32(b.get(), 4, 6, 255);
    setAlpha32(a.get(), 4, 6, 0);
    EXPECT_EQ(SDL_CollidePixel(a.get(), 0, 0, b.get(), 0, 0), 0)
        << "B's only solid pixel is transparent in A";
    // B's solid pixel (4, 6) now lies over A's pixel (3, 6), which is still opaque.
    EXPECT_EQ(SDL_CollidePixel(a.get(), 1, 0, b.get(), 0, 0), 1)
        << "moved one column, A's solid pixel meets it";
}

TEST(CollidePixel, FindsTheOneCommonPixelInTheLastRowAndColumn) {
    SurfacePtr a = makeSurface32(8, 5, 0);
    SurfacePtr b = makeSurface32(8, 5, 0);
    setAlpha32(a.get(), 7, 4, 255);
    setAlpha32(b.get(), 3, 1, 255);
    // B's solid pixel (3, 1) lands on (3 + 4, 1 + 3) = (7, 4), A's only solid pixel. One row
    // higher it lands on (7, 3) and misses.
    EXPECT_EQ(SDL_CollidePixel(a.get(), 0, 0, b.get(), 4, 3), 1);
    EXPECT_EQ(SDL_CollidePixel(a.get(), 0, 0, b.get(), 4, 2), 0);
}

// Despite the function's name, 1 means the pixel is solid and 0 that it lets things through.
TEST(CollideTransparentPixelTest, TopByteDecidesOnFourBytePixels) {
    SurfacePtr s = makeSurface32(3, 1, 0);
    setAlpha32(s.get(), 0, 0, 255);
    setAlpha32(s.get(), 1, 0, 254);
    EXPECT_EQ(SDL_CollideTransparentPixelTest(s.get(), 0, 0), 1);
    EXPECT_EQ(SDL_CollideTransparentPixelTest(s.get(), 1, 0), 0);
    EXPECT_EQ(SDL_CollideTransparentPixelTest(s.get(), 2, 0), 0);
}

// A surface whose last row ends exactly where its pixel memory ends, so that
// AddressSanitizer sees any read past the last pixel.
struct TightSurface {
    // SDL neither copies nor frees pixels given to SDL_CreateRGBSurfaceFrom, so this buffer must
    // outlive the surface. Members are destroyed in reverse order, so it has to stay declared
    // first.
    std::unique_ptr<uint8_t[]> memory;
    SurfacePtr surface;
};

// Rows are packed without padding, as the pitch is exactly w * bytes. A 3x2 image of 3-byte pixels
// takes 18 bytes and its last pixel starts at byte 15, so a 4-byte read there would run past the
// end.
TightSurface tightSurface(int w, int h, int bytes, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    TightSurface t;
    const size_t size = static_cast<size_t>(w) * h * bytes;
    t.memory.reset(new uint8_t[size]);
    std::memset(t.memory.get(), 0, size);
    t.surface.reset(
        SDL_CreateRGBSurfaceFrom(t.memory.get(), w, h, bytes * 8, w * bytes, r, g, b, a));
    return t;
}

void putPixel(SDL_Surface* s, int x, int y, uint32_t value) {
    const int bytes = s->format->BytesPerPixel;
    uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * bytes;
    // The low byte goes first: 0xABCDEF in a 3-byte pixel is stored as EF, CD, AB.
    for (int i = 0; i < bytes; ++i) { // little-endian machine
        p[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

TEST(CollideTransparentPixelTest, NarrowPixelsAreDecodedWithTheirOwnFormat) {
    struct Case {
        const char* name;
        int bytes;
        uint32_t r, g, b, a;
        uint32_t pixel;
        bool colorkey;
        uint32_t key;
        int expected;
    };
    // A format without an alpha mask is solid unless the pixel equals an active colour key, so
    // plain black in RGB counts as solid. With ARGB4444 the top four bits decide: F is full alpha,
    // 8 is not.
    const Case cases[] = {
        {"8-bit palette, no key", 1, 0, 0, 0, 0, 3, false, 0, 1},
        {"8-bit palette, the key", 1, 0, 0, 0, 0, 3, true, 3, 0},
        {"8-bit palette, not the key", 1, 0, 0, 0, 0, 4, true, 3, 1},
        {"16-bit RGB565, no alpha", 2, 0xF800, 0x07E0, 0x001F, 0, 0x1234, false, 0, 1},
        {"16-bit RGB565, the key", 2, 0xF800, 0x07E0, 0x001F, 0, 0x1234, true, 0x1234, 0},
        {"16-bit ARGB4444 opaque", 2, 0x0F00, 0x00F0, 0x000F, 0xF000, 0xF123, false, 0, 1},
        {"16-bit ARGB4444 half", 2, 0x0F00, 0x00F0, 0x000F, 0xF000, 0x8123, false, 0, 0},
        {"24-bit RGB, no alpha", 3, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0x000000, false, 0, 1},
        {"24-bit RGB, the key", 3, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0xABCDEF, true, 0xABCDEF, 0},
        {"24-bit RGB, near the key", 3, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0xABCDEE, true, 0xABCDEF,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 3x2, probing the very last pixel of the memory.
        TightSurface t = tightSurface(3, 2, c.bytes, c.r, c.g, c.b, c.a);
        ASSERT_NE(t.surface, nullptr);
        if (c.colorkey) {
            SDL_SetColorKey(t.surface.get(), SDL_SRCCOLORKEY, c.key);
        }
        putPixel(t.surface.get(), 2, 1, c.pixel);
        EXPECT_EQ(SDL_CollideTransparentPixelTest(t.surface.get(), 2, 1), c.expected);

        // The whole pixel test over the last row and column as image B.
        SurfacePtr a = makeSurface32(3, 2);
        // With A at (2, 1) the two 3x2 images share only the pixel at (2, 1), so the answer must
        // match the single-pixel probe above.
        EXPECT_EQ(SDL_CollidePixel(a.get(), 2, 1, t.surface.get(), 0, 0), c.expected);
    }
}

// Images as the loader gives them, from small PNGs of each kind.
TEST(CollidePixel, LoadedImagesOfEveryKind) {
    ScratchDir dir;
    PngImage palette; // entry 0 transparent, entry 1 opaque red
    palette.width = 2;
    palette.height = 1;
    palette.colorType = 3;
    palette.rows = {0, 1};
    palette.palette = {0, 0, 0, 255, 0, 0};
    // One alpha value covers entry 0 alone; PNG treats palette entries beyond the list as opaque,
    // which makes entry 1 solid.
    palette.trns = {0};

    PngImage grey;
    grey.width = 2;
    grey.height = 1;
    grey.colorType = 0;
    grey.rows = {0, 200};

    PngImage rgba16; // 16 bits a channel: pixel 0 transparent, pixel 1 opaque
    rgba16.width = 2;
    rgba16.height = 1;
    rgba16.bitDepth = 16;
    // Each channel takes two bytes, so a pixel is eight: the first is all zero, the second has
    // full red and full alpha.
    rgba16.rows = {0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 255, 255};

    PngImage rgb;
    rgb.width = 2;
    rgb.height = 1;
    rgb.colorType = 2;
    rgb.rows = {1, 2, 3, 4, 5, 6};

    const struct {
        const char* name;
        PngImage image;
        int solid0, solid1;
    } cases[] = {
        {"palette with a transparent entry", palette, 0, 1},
        {"grey without transparency", grey, 1, 1},
        {"16-bit RGBA", rgba16, 0, 1},
        {"RGB without alpha", rgb, 1, 1},
    };
    // A single opaque pixel used as image A: placed at x 0 or 1, it reports whether that one pixel
    // of the loaded image is solid.
    SurfacePtr probe = makeSurface32(1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes("data/i.png", encodePng(c.image));
        SurfacePtr s(IMG_Load("data/i.png"));
        ASSERT_NE(s, nullptr) << IMG_GetError();
        EXPECT_EQ(SDL_CollidePixel(probe.get(), 0, 0, s.get(), 0, 0), c.solid0);
        EXPECT_EQ(SDL_CollidePixel(probe.get(), 1, 0, s.get(), 0, 0), c.solid1);
    }
}

// The box of a 10-wide image at 0 runs from 0 to 10 with both ends included, so a neighbour at 10
// touches and one at 11 does not. The pixel test gives 0 for that same neighbour at 10.
TEST(CollideBoundingBox, ClosedBoxesTouchAtTheirEdges) {
    SurfacePtr a = makeSurface32(10, 10);
    SurfacePtr b = makeSurface32(10, 10);
    const struct {
        const char* name;
        int bx, by;
        int expected;
    } cases[] = {
        {"side by side", 10, 0, 1},  {"one column apart", 11, 0, 0}, {"below, touching", 0, 10, 1},
        {"below, apart", 0, 11, 0},  {"left, touching", -10, 0, 1},  {"left, apart", -11, 0, 0},
        {"above, apart", 0, -11, 0}, {"overlapping", 5, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SDL_CollideBoundingBox(a.get(), 0, 0, b.get(), c.bx, c.by), c.expected);
        const SDL_Rect ra = {0, 0, 10, 10};
        const SDL_Rect rb = {static_cast<Sint16>(c.bx), static_cast<Sint16>(c.by), 10, 10};
        EXPECT_EQ(SDL_CollideBoundingBox(ra, rb), c.expected) << "rectangle form";
    }
}

TEST(CollideBoundingBox, RectangleFieldsAreWidenedBeforeAdding) {
    // 32767 + 10 does not wrap to a negative 16-bit number.
    const SDL_Rect a = {32767, 0, 10, 10};
    // This box ends at -32758. A right edge of 32777 wrapped to 16 bits would be -32759, which
    // lies inside it and could pass for a hit.
    const SDL_Rect b = {-32768, 0, 10, 10};
    EXPECT_EQ(SDL_CollideBoundingBox(a, b), 0);
    EXPECT_EQ(SDL_CollideBoundingBox(b, a), 0);
    // The width is an unsigned 16-bit field: 65535 puts the right edge at 98302. Read as signed it
    // would be -1.
    const SDL_Rect c = {32767, 0, 65535, 10};
    const SDL_Rect d = {32767, 5, 1, 1};
    EXPECT_EQ(SDL_CollideBoundingBox(c, d), 1);
}

// The tolerance is squared on its own and not added to the radii: an offset of 5 allows 100 + 25 =
// 125, not 15 * 15 = 225.
TEST(CollideBoundingCircle, ToleranceIsAddedToTheSquaredBudget) {
    const struct {
        int x2, r1, r2, offset;
        int expected;
    } cases[] = {
        {10, 5, 5, 0, 1},  // exact touch
        {11, 5, 5, 0, 0},  // 121 - 100 = 21 > 0
        {11, 5, 5, 5, 1},  // 21 <= 25
        {11, 5, 5, -5, 1}, // the sign of the tolerance does not matter
        {11, 5, 5, 4, 0},  // 21 > 16
        {0, 0, 0, 0, 1},   // same centre, no radius
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("x2=" + std::to_string(c.x2) + " offset=" + std::to_string(c.offset));
        EXPECT_EQ(SDL_CollideBoundingCircle(0, 0, c.r1, c.x2, 0, c.r2, c.offset), c.expected);
    }
    // The x distance is 4294967295, and its square alone is beyond a signed 64-bit integer.
    EXPECT_EQ(SDL_CollideBoundingCircle(-2147483647 - 1, 0, 1, 2147483647, -2147483647 - 1,
                                        -2147483647 - 1, 0),
              0)
        << "far-apart centres do not overflow into a hit";
}

TEST(CollideBoundingCircle, SurfaceFormUsesRadiusAndCentreOfTheImages) {
    // 10x20: radius (10 + 20) / 4 = 7, centre 5 right and 10 down.
    SurfacePtr a = makeSurface32(10, 20);
    SurfacePtr dot = makeSurface32(1, 1); // radius 0, centre at its position
    // Centre of a at (5, 10); the dot 7 to the right touches, 8 does not.
    EXPECT_EQ(SDL_CollideBoundingCircle(a.get(), 0, 0, dot.get(), 12, 10, 0), 1);
    EXPECT_EQ(SDL_CollideBoundingCircle(a.get(), 0, 0, dot.get(), 13, 10, 0), 0);
    EXPECT_EQ(SDL_CollideBoundingCircle(a.get(), 0, 0, dot.get(), 5, 17, 0), 1);
    // Row 18 is still inside the 20-row image but 8 from the centre, so the circle of radius 7
    // misses it.
    EXPECT_EQ(SDL_CollideBoundingCircle(a.get(), 0, 0, dot.get(), 5, 18, 0), 0);
}

} // namespace
