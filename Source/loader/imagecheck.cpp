#include "imagecheck.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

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
    size_t pos() const { return mPos; }
    bool seek(size_t to) {
        if (to >= mSize) {
            return false;
        }
        mPos = to;
        return true;
    }
    bool u32(uint32_t& out) {
        if (left() < 4) {
            return false;
        }
        out = bigEndian32(here());
        mPos += 4;
        return true;
    }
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
bool sdlMakesPixelsFor(long long w, long long h, int bits = 8) {
    if (w <= 0 || h <= 0 || w > INT_MAX || h > INT_MAX) {
        return false;
    }
    SDL_Surface* probe = SDL_CreateRGBSurface(SDL_SWSURFACE, static_cast<int>(w),
                                              static_cast<int>(h), bits, 0, 0, 0, 0);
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
        // The first code size, then the compressed pixels. The decoder's
        // tables hold codes of up to 12 bits and the codes start one bit
        // wider than the code size: a larger one has it write past them.
        uint8_t codeSize = 0;
        return in.byte(codeSize) && codeSize <= 11 && gifSubBlocks(in) && sdlMakesPixelsFor(w, h);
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
    std::unordered_set<std::string> keys;
    for (int i = 0; i < colours; ++i) {
        // The colour's definition starts after its cpp characters and a blank.
        if (!quoted(line) || line.size() <= static_cast<size_t>(cpp)) {
            return false;
        }
        keys.insert(line.substr(0, static_cast<size_t>(cpp)));
    }
    // A row is read as a block of w * cpp characters and the three that close
    // its string (quote, comma, newline), however the file is laid out. The
    // decoder crashes on a pixel whose characters name no colour.
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(cpp);
    std::string key(static_cast<size_t>(cpp), ' ');
    for (int y = 0; y < h; ++y) {
        if (!in.pastNext('"') || in.left() < pixels + 3) {
            return false;
        }
        for (size_t x = 0; x < pixels; x += static_cast<size_t>(cpp)) {
            key.assign(reinterpret_cast<const char*>(in.here()) + x, static_cast<size_t>(cpp));
            if (keys.count(key) == 0) {
                return false;
            }
        }
        in.skip(pixels + 3);
    }
    return true;
}

bool webpIsWhole(const uint8_t* data, size_t size) {
    if (size < 20) {
        return false;
    }
    // The size of the first chunk, after the 20 bytes of the headers.
    const uint64_t chunk = data[16] | (uint64_t{data[17]} << 8) | (uint64_t{data[18]} << 16) |
                           (uint64_t{data[19]} << 24);
    return chunk + 20 <= size;
}

bool pcxIsWhole(const uint8_t* data, size_t size) {
    if (size < 128) {
        return false;
    }
    // The decoder reads the window's corners and the row length as signed.
    auto signed16 = [data](size_t at) {
        return static_cast<long long>(static_cast<int16_t>(littleEndian16(data + at)));
    };
    const long long w = signed16(8) - signed16(4) + 1;
    const long long h = signed16(10) - signed16(6) + 1;
    const int bitsPerPlane = data[3];
    const long long bytesPerLine = signed16(66);
    // Eight-bit planes are copied pixel by pixel out of a row of
    // bytesPerLine bytes.
    return w > 0 && h > 0 && bytesPerLine > 0 && !(bitsPerPlane == 8 && bytesPerLine < w);
}

namespace {

// The parts of a GIMP picture that SDL_image reads.
enum : uint32_t {
    kPropEnd = 0,
    kPropColormap = 1,
    kPropOpacity = 6,
    kPropVisible = 8,
    kPropOffsets = 15,
    kPropColor = 16,
    kPropCompression = 17,
};
enum : uint32_t { kIndexed = 2 };

struct XcfCanvas {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t type = 0;
    uint32_t colours = 0; // the palette's size
    int compression = 0;  // 0 raw tiles, 1 run-length coded
};

// A property list, read as the decoder reads it: the properties it knows
// are read at their own size whatever length they claim, except two that it
// copies at their claimed length into a few bytes of its own.
bool xcfProperties(Walk& in, XcfCanvas* canvas) {
    for (;;) {
        uint32_t id = 0, length = 0;
        if (!in.u32(id) || !in.u32(length)) {
            return false;
        }
        switch (id) {
        case kPropEnd:
            return in.skip(length); // the decoder skips what an end claims to hold

        case kPropColormap: {
            uint32_t colours = 0;
            if (!in.u32(colours) || !in.skip(size_t{3} * colours)) {
                return false;
            }
            if (canvas != nullptr) {
                canvas->colours = colours;
            }
            break;
        }
        case kPropOffsets:
            if (!in.skip(8)) {
                return false;
            }
            break;
        case kPropOpacity:
        case kPropVisible:
            if (!in.skip(4)) {
                return false;
            }
            break;
        case kPropCompression: {
            uint8_t compression = 0;
            if (length != 1 || !in.byte(compression)) {
                return false;
            }
            if (canvas != nullptr) {
                if (compression > 1) {
                    return false;
                }
                canvas->compression = compression;
            }
            break;
        }
        case kPropColor:
            if (length != 3 || !in.skip(3)) {
                return false;
            }
            break;
        default:
            if (!in.skip(length)) {
                return false;
            }
        }
    }
}

// A list of offsets ended by a zero, every one inside the file.
bool xcfOffsets(Walk& in, size_t size, std::vector<uint32_t>& out) {
    out.clear();
    for (;;) {
        uint32_t offset = 0;
        if (!in.u32(offset)) {
            return false;
        }
        if (offset == 0) {
            return true;
        }
        if (offset >= size) {
            return false;
        }
        out.push_back(offset);
    }
}

bool xcfString(Walk& in) {
    uint32_t length = 0;
    return in.u32(length) && in.skip(length);
}

// The bytes of one tile as the decoder holds them: `length` bytes from
// `start`, zeros where the file has ended.
struct XcfTile {
    const uint8_t* data;
    size_t size;
    size_t start;
    size_t length;
    bool at(size_t i, uint8_t& out) const {
        if (i >= length) {
            return false;
        }
        out = start + i < size ? data[start + i] : 0;
        return true;
    }
};

// A palette index names one of the palette's colours.
bool xcfIndexOk(const XcfCanvas& canvas, uint32_t bpp, uint8_t index) {
    return canvas.type != kIndexed || bpp > 2 || index < canvas.colours;
}

bool xcfRawTile(const XcfCanvas& canvas, const XcfTile& tile, uint32_t bpp, size_t pixels) {
    if (tile.length < pixels * bpp) {
        return false;
    }
    uint8_t index = 0;
    for (size_t p = 0; p < pixels; ++p) {
        if (!tile.at(p * bpp, index) || !xcfIndexOk(canvas, bpp, index)) {
            return false;
        }
    }
    return true;
}

// Run-length coding, channel after channel: each run must end inside the
// channel and inside the tile's bytes.
bool xcfRleTile(const XcfCanvas& canvas, const XcfTile& tile, uint32_t bpp, size_t pixels) {
    size_t k = 0;
    auto next = [&](uint8_t& out) { return tile.at(k++, out); };
    auto longLength = [&](size_t& length) {
        uint8_t hi = 0, lo = 0;
        if (!next(hi) || !next(lo)) {
            return false;
        }
        length = (size_t{hi} << 8) | lo;
        return true;
    };
    for (uint32_t channel = 0; channel < bpp; ++channel) {
        size_t left = pixels;
        while (left > 0) {
            uint8_t code = 0;
            if (!next(code)) {
                return false;
            }
            size_t length = 0;
            if (code >= 128) { // that many bytes as they are
                length = 256 - code;
                if (length == 128 && !longLength(length)) {
                    return false;
                }
                if (length > left) {
                    return false;
                }
                for (size_t i = 0; i < length; ++i) {
                    uint8_t value = 0;
                    if (!next(value) || (channel == 0 && !xcfIndexOk(canvas, bpp, value))) {
                        return false;
                    }
                }
            } else { // one byte, repeated
                length = size_t{code} + 1;
                if (length == 128 && !longLength(length)) {
                    return false;
                }
                uint8_t value = 0;
                if (length > left || !next(value) ||
                    (channel == 0 && length > 0 && !xcfIndexOk(canvas, bpp, value))) {
                    return false;
                }
            }
            left -= length;
        }
    }
    return true;
}

// A level's tiles, in the order the decoder fills the level with them.
bool xcfLevel(Walk& in, const uint8_t* data, size_t size, const XcfCanvas& canvas, uint32_t bpp) {
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> tiles;
    if (!in.u32(w) || !in.u32(h) || w > canvas.width || h > canvas.height ||
        !xcfOffsets(in, size, tiles)) {
        return false;
    }
    uint32_t tx = 0, ty = 0;
    for (size_t j = 0; j < tiles.size(); ++j) {
        const size_t ox = tx + 64 > w ? w % 64 : 64;
        const size_t oy = ty + 64 > h ? h % 64 : 64;
        size_t length = ox * oy * 6;
        if (j + 1 < tiles.size()) {
            if (tiles[j + 1] <= tiles[j]) {
                return false;
            }
            length = tiles[j + 1] - tiles[j];
        }
        const XcfTile tile{data, size, tiles[j], length};
        const bool ok = canvas.compression == 0 ? xcfRawTile(canvas, tile, bpp, ox * oy)
                                                : xcfRleTile(canvas, tile, bpp, ox * oy);
        if (!ok) {
            return false;
        }
        tx += 64;
        if (tx >= w) {
            tx = 0;
            ty += 64;
        }
        if (ty >= h) {
            break;
        }
    }
    return true;
}

bool xcfLayer(Walk& in, const uint8_t* data, size_t size, const XcfCanvas& canvas) {
    uint32_t w = 0, h = 0, type = 0, hierarchy = 0, mask = 0;
    if (!in.u32(w) || !in.u32(h) || !in.u32(type) || !xcfString(in) ||
        !xcfProperties(in, nullptr) || !in.u32(hierarchy) || !in.u32(mask) || !in.seek(hierarchy)) {
        return false;
    }
    uint32_t bpp = 0;
    std::vector<uint32_t> levels;
    if (!in.u32(w) || !in.u32(h) || !in.u32(bpp) || bpp < 1 || bpp > 4 ||
        !xcfOffsets(in, size, levels)) {
        return false;
    }
    for (uint32_t level : levels) {
        if (!in.seek(level) || !xcfLevel(in, data, size, canvas, bpp)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool xcfIsWhole(const uint8_t* data, size_t size) {
    Walk in(data, size);
    XcfCanvas canvas;
    if (!in.skip(14) || !in.u32(canvas.width) || !in.u32(canvas.height) || !in.u32(canvas.type) ||
        canvas.type > kIndexed || !xcfProperties(in, &canvas) ||
        !sdlMakesPixelsFor(canvas.width, canvas.height, 32) ||
        (canvas.type == kIndexed && canvas.colours == 0)) {
        return false;
    }
    std::vector<uint32_t> layers, channels;
    if (!xcfOffsets(in, size, layers) || !xcfOffsets(in, size, channels)) {
        return false;
    }
    for (uint32_t layer : layers) {
        if (!in.seek(layer) || !xcfLayer(in, data, size, canvas)) {
            return false;
        }
    }
    for (uint32_t channel : channels) {
        uint32_t w = 0, h = 0, hierarchy = 0;
        if (!in.seek(channel) || !in.u32(w) || !in.u32(h) || !xcfString(in) ||
            !xcfProperties(in, nullptr) || !in.u32(hierarchy)) {
            return false;
        }
    }
    return true;
}

bool tgaIsWhole(const uint8_t* data, size_t size) {
    if (size < 18) {
        return false;
    }
    const size_t idLength = data[0];
    const bool hasColourMap = data[1] != 0;
    const int type = data[2];
    const size_t mapLength = littleEndian16(data + 5);
    const size_t mapBytes = (size_t{data[7]} + 7) / 8;
    const size_t w = littleEndian16(data + 12);
    const size_t h = littleEndian16(data + 14);
    const size_t pixelBytes = (size_t{data[16]} + 7) / 8;
    Walk in(data, size);
    if (!in.skip(18 + idLength + (hasColourMap ? mapLength * mapBytes : 0))) {
        return false;
    }
    size_t pixels = w * h;
    if (type < 9) { // raw pixels
        return pixelBytes == 0 || in.left() / pixelBytes >= pixels;
    }
    // Packets: a count byte, then one pixel repeated or that many pixels.
    while (pixels > 0) {
        uint8_t packet = 0;
        if (!in.byte(packet)) {
            return false;
        }
        const size_t count = std::min<size_t>((packet & 0x7F) + 1, pixels);
        if (!in.skip((packet & 0x80) != 0 ? pixelBytes : count * pixelBytes)) {
            return false;
        }
        pixels -= count;
    }
    return true;
}

bool pnmIsWhole(const uint8_t* data, size_t size) {
    if (size < 2 || data[0] != 'P' || data[1] < '1' || data[1] > '3') {
        return true; // the binary kinds: their reader looks at what it reads
    }
    const bool bitmap = data[1] == '1';
    size_t pos = 2;
    // The next number, skipping blanks and comments; false at the end. A
    // bitmap's samples are single digits that need no blank between them.
    auto number = [&](unsigned long long& value, bool sample) {
        for (;;) {
            while (pos < size && std::isspace(data[pos])) {
                ++pos;
            }
            if (pos < size && data[pos] == '#') {
                while (pos < size && data[pos] != '\n') {
                    ++pos;
                }
                continue;
            }
            break;
        }
        const size_t start = pos;
        value = 0;
        while (pos < size && std::isdigit(data[pos]) && !(bitmap && sample && pos > start)) {
            value = std::min<unsigned long long>(value * 10 + (data[pos] - '0'), 1ULL << 40);
            ++pos;
        }
        return pos > start;
    };
    unsigned long long w = 0, h = 0, maximum = 1;
    if (!number(w, false) || !number(h, false) || (!bitmap && !number(maximum, false))) {
        return false;
    }
    const unsigned long long samples = w * h * (data[1] == '3' ? 3 : 1);
    unsigned long long sample = 0;
    for (unsigned long long i = 0; i < samples; ++i) {
        if (!number(sample, true)) {
            return false;
        }
    }
    return true;
}

bool lbmIsWhole(const uint8_t* data, size_t size) {
    Walk in(data, size);
    if (!in.skip(12)) { // "FORM", the form's size, "ILBM" or "PBM "
        return false;
    }
    for (;;) {
        if (in.left() < 8) {
            return false;
        }
        const bool body = std::memcmp(in.here(), "BODY", 4) == 0;
        const size_t length = bigEndian32(in.here() + 4);
        if (body) {
            return true;
        }
        if (!in.skip(8) || !in.skip(length + (length & 1))) {
            return false;
        }
    }
}
