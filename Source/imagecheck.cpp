#include "imagecheck.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

unsigned littleEndian16(const uint8_t* p) {
    return p[0] | (unsigned{p[1]} << 8);
}

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A reader over the file's bytes that never passes its end.
class Walk {
  public:
    Walk(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    size_t left() const { return mSize - mPos; }
    bool skip(size_t n) {
        if (n > left()) {
            return false;
        }
        mPos += n;
        return true;
    }
    bool byte(uint8_t& out) {
        if (left() == 0) {
            return false;
        }
        out = mData[mPos++];
        return true;
    }
    const uint8_t* here() const { return mData + mPos; }
    // Moves just past the next `c`; false when there is none.
    bool pastNext(uint8_t c) {
        const uint8_t* found = static_cast<const uint8_t*>(std::memchr(here(), c, left()));
        if (found == nullptr) {
            return false;
        }
        mPos = static_cast<size_t>(found - mData) + 1;
        return true;
    }

  private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

// A GIF's data sub-blocks: a length byte, that many bytes, until an empty one.
bool gifSubBlocks(Walk& in) {
    uint8_t length = 0;
    do {
        if (!in.byte(length) || !in.skip(length)) {
            return false;
        }
    } while (length != 0);
    return true;
}

// The decoder writes the first image's pixels without looking at what it got
// from SDL: a surface SDL refuses (too large) is null, and one with no pixels
// has a null pixel buffer.
bool sdlMakesPixelsFor(int w, int h) {
    if (w <= 0 || h <= 0) {
        return false;
    }
    SDL_Surface* probe = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
    const bool made = probe != nullptr && probe->pixels != nullptr;
    SDL_FreeSurface(probe);
    return made;
}

} // namespace

bool pngIsWhole(const uint8_t* data, size_t size) {
    if (size < sizeof kPngSignature || !std::equal(kPngSignature, kPngSignature + 8, data)) {
        return false;
    }
    Walk in(data, size);
    in.skip(8);
    while (in.left() >= 12) {
        const uint32_t length = bigEndian32(in.here());
        const bool end = std::memcmp(in.here() + 4, "IEND", 4) == 0;
        if (!in.skip(size_t{12} + length)) {
            return false;
        }
        if (end) {
            return true; // libpng never reads what follows
        }
    }
    return false;
}

bool gifIsWhole(const uint8_t* data, size_t size) {
    Walk in(data, size);
    // Signature and version (6 bytes), then the logical screen (7).
    if (!in.skip(10)) {
        return false;
    }
    uint8_t flags = 0;
    if (!in.byte(flags) || !in.skip(2)) {
        return false;
    }
    if ((flags & 0x80) != 0 && !in.skip(3 * (size_t{2} << (flags & 7)))) {
        return false;
    }
    for (;;) {
        uint8_t c = 0;
        if (!in.byte(c) || c == ';') {
            return false; // no image: the decoder gives up cleanly, and so do we
        }
        if (c == '!') {
            if (!in.skip(1) || !gifSubBlocks(in)) {
                return false;
            }
            continue;
        }
        if (c != ',') {
            continue; // the decoder skips stray bytes between blocks
        }
        if (in.left() < 9) {
            return false;
        }
        const int w = static_cast<int>(littleEndian16(in.here() + 4));
        const int h = static_cast<int>(littleEndian16(in.here() + 6));
        const uint8_t imageFlags = in.here()[8];
        in.skip(9);
        if ((imageFlags & 0x80) != 0 && !in.skip(3 * (size_t{2} << (imageFlags & 7)))) {
            return false;
        }
        // The code size, then the compressed pixels.
        return in.skip(1) && gifSubBlocks(in) && sdlMakesPixelsFor(w, h);
    }
}

bool xpmIsWhole(const uint8_t* data, size_t size) {
    Walk in(data, size);
    // A string the decoder reads to its closing quote.
    auto quoted = [&in](std::string& out) {
        if (!in.pastNext('"')) {
            return false;
        }
        const uint8_t* start = in.here();
        if (!in.pastNext('"')) {
            return false;
        }
        // As C text: the decoder stops at a zero byte.
        const uint8_t* end = std::find(start, in.here() - 1, 0);
        out.assign(reinterpret_cast<const char*>(start), static_cast<size_t>(end - start));
        return true;
    };
    std::string line;
    int w = 0, h = 0, colours = 0, cpp = 0;
    if (!quoted(line) || std::sscanf(line.c_str(), "%d %d %d %d", &w, &h, &colours, &cpp) != 4 ||
        w <= 0 || h <= 0 || colours <= 0 || cpp <= 0) {
        return false;
    }
    for (int i = 0; i < colours; ++i) {
        // The colour's definition starts after its cpp characters and a blank.
        if (!quoted(line) || line.size() <= static_cast<size_t>(cpp)) {
            return false;
        }
    }
    // A row is read as a block of w * cpp characters and the three that close
    // its string (quote, comma, newline), however the file is laid out.
    const size_t row = static_cast<size_t>(w) * static_cast<size_t>(cpp) + 3;
    for (int y = 0; y < h; ++y) {
        if (!in.pastNext('"') || !in.skip(row)) {
            return false;
        }
    }
    return true;
}
