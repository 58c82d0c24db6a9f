#include "SDL_collide.h"

#include "surfaces.h"
#include "wrappers.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

const uint8_t* pixelAddress(const SDL_Surface* s, int u, int v, int bytes) {
    return static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(v) * s->pitch +
           static_cast<ptrdiff_t>(u) * bytes;
}

// The top-byte rule for four-byte pixels. memcpy keeps the read legal whatever
// the pitch's alignment; the compiler makes it a single load.
inline bool solid32(const uint8_t* p) {
    uint32_t pixelcolor;
    std::memcpy(&pixelcolor, p, sizeof pixelcolor);
    return (pixelcolor >> 24) == 255;
}

// One-, two- and three-byte pixels: decode exactly the pixel's own bytes.
bool solidNarrow(const SDL_Surface* s, const uint8_t* p, int bytes) {
    if (bytes < 1 || bytes > 3) {
        return false;
    }
    const uint32_t value = PixelValue(p, bytes);
    uint32_t key = 0;
    if (surfaceColorKey(s, key) && value == key) {
        return false;
    }
    Uint8 r, g, b, a;
    SDL_GetRGBA(value, s->format, &r, &g, &b, &a);
    return a == 255;
}

inline bool solidAt(const SDL_Surface* s, int u, int v) {
    const int bytes = s->format->BytesPerPixel;
    const uint8_t* p = pixelAddress(s, u, v, bytes);
    return bytes == 4 ? solid32(p) : solidNarrow(s, p, bytes);
}

// Both images four bytes a pixel, as the loader gives RGBA images: walk the
// overlap with row pointers, the way the pixels lie in memory.
int collide32(const SDL_Surface* as, int ax, int ay, const SDL_Surface* bs, int bx, int by, int x0,
              int x1, int y0, int y1) {
    const int width = x1 - x0 + 1;
    for (int y = y0; y <= y1; ++y) {
        const uint8_t* rowA = pixelAddress(as, x0 - ax, y - ay, 4);
        const uint8_t* rowB = pixelAddress(bs, x0 - bx, y - by, 4);
        for (int i = 0; i < width; ++i) {
            if (solid32(rowA + 4 * i) && solid32(rowB + 4 * i)) {
                return 1;
            }
        }
    }
    return 0;
}

} // namespace

int SDL_CollideTransparentPixelTest(SDL_Surface* surface, int u, int v) {
    return solidAt(surface, u, v) ? 1 : 0;
}

int SDL_CollidePixel(SDL_Surface* as, int ax, int ay, SDL_Surface* bs, int bx, int by) {
    // Corners in 64 bits: a position near the int limits must not wrap into
    // a false overlap.
    const long long ax1 = static_cast<long long>(ax) + as->w - 1;
    const long long ay1 = static_cast<long long>(ay) + as->h - 1;
    const long long bx1 = static_cast<long long>(bx) + bs->w - 1;
    const long long by1 = static_cast<long long>(by) + bs->h - 1;
    if (bx1 < ax || ax1 < bx) {
        return 0;
    }
    if (by1 < ay || ay1 < by) {
        return 0;
    }
    const int x0 = std::max(ax, bx);
    const int x1 = static_cast<int>(std::min(ax1, bx1));
    const int y0 = std::max(ay, by);
    const int y1 = static_cast<int>(std::min(ay1, by1));

    if (as->format->BytesPerPixel == 4 && bs->format->BytesPerPixel == 4) {
        return collide32(as, ax, ay, bs, bx, by, x0, x1, y0, y1);
    }
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (solidAt(as, x - ax, y - ay) && solidAt(bs, x - bx, y - by)) {
                return 1;
            }
        }
    }
    return 0;
}

int SDL_CollideBoundingBox(SDL_Surface* sa, int ax, int ay, SDL_Surface* sb, int bx, int by) {
    const long long axl = ax, ayl = ay, bxl = bx, byl = by;
    if (bxl + sb->w < axl) {
        return 0;
    }
    if (axl + sa->w < bxl) {
        return 0;
    }
    if (byl + sb->h < ayl) {
        return 0;
    }
    if (ayl + sa->h < byl) {
        return 0;
    }
    return 1;
}

int SDL_CollideBoundingBox(SDL_Rect a, SDL_Rect b) {
    const int ax = a.x, ay = a.y, aw = a.w, ah = a.h;
    const int bx = b.x, by = b.y, bw = b.w, bh = b.h;
    if (bx + bw < ax) {
        return 0;
    }
    if (bx > ax + aw) {
        return 0;
    }
    if (by + bh < ay) {
        return 0;
    }
    if (by > ay + ah) {
        return 0;
    }
    return 1;
}

int SDL_CollideBoundingCircle(int x1, int y1, int r1, int x2, int y2, int r2, int offset) {
    // Squares of int differences need more than 64 bits: far-apart centres
    // must not overflow into a hit.
    __extension__ typedef __int128 wide;
    const wide xdiff = static_cast<wide>(x2) - x1;
    const wide ydiff = static_cast<wide>(y2) - y1;
    const wide dcentre_sq = ydiff * ydiff + xdiff * xdiff;
    const wide rsum = static_cast<wide>(r1) + r2;
    const wide r_sum_sq = rsum * rsum;
    const wide off = offset;
    return dcentre_sq - r_sum_sq <= off * off ? 1 : 0;
}

int SDL_CollideBoundingCircle(SDL_Surface* a, int x1, int y1, SDL_Surface* b, int x2, int y2,
                              int offset) {
    const int r1 = (a->w + a->h) / 4;
    const int r2 = (b->w + b->h) / 4;
    return SDL_CollideBoundingCircle(x1 + a->w / 2, y1 + a->h / 2, r1, x2 + b->w / 2, y2 + b->h / 2,
                                     r2, offset);
}
