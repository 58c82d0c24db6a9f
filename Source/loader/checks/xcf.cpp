/*
 * Walks the picture's tree from the canvas header down through layers, hierarchies and levels to
 * the bytes of each tile, and stops at the first part that fails. One ByteCursor is moved about by
 * seeks, so each offset list is copied out in full before any of its entries is followed. The
 * canvas record, filled first, is what levels and tiles are later measured against. Tiles are read
 * by offset through their own view and leave the cursor alone.
 */
#include "checks.h"

#include "cursor.h"

#include <vector>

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
// The highest canvas type accepted, and the one whose pixels are checked against the palette.
enum : uint32_t { kIndexed = 2 };

// Filled from the header and the canvas's own property list, then passed on as const. The defaults
// count: without a compression property tiles are taken as raw, and without a colour map an
// indexed picture is refused.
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
bool xcfProperties(ByteCursor& in, XcfCanvas* canvas) {
    // The end property is the one way to succeed; a list that runs out of bytes fails at the next
    // id.
    for (;;) {
        uint32_t id = 0, length = 0;
        if (!in.be32(id) || !in.be32(length)) {
            return false;
        }
        switch (id) {
        case kPropEnd:
            return in.skip(length); // the decoder skips what an end claims to hold

        case kPropColormap: {
            uint32_t colours = 0;
            if (!in.be32(colours) || !in.skip(size_t{3} * colours)) {
                return false;
            }
            // Layers and channels pass null, so a colour map in their lists is stepped over
            // without changing the palette size.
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
                // xcfLevel takes anything but 0 as run-length coded, so other codes must stop
                // here.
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
bool xcfOffsets(ByteCursor& in, size_t size, std::vector<uint32_t>& out) {
    out.clear();
    for (;;) {
        uint32_t offset = 0;
        if (!in.be32(offset)) {
            return false;
        }
        // Zero is the terminator, so it can never be an entry; an empty list is valid.
        if (offset == 0) {
            return true;
        }
        if (offset >= size) {
            return false;
        }
        out.push_back(offset);
    }
}

bool xcfString(ByteCursor& in) {
    uint32_t length = 0;
    return in.be32(length) && in.skip(length);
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
    // With 16 colours, index 15 passes and 16 fails. Other canvas types pass whatever the byte.
    return canvas.type != kIndexed || bpp > 2 || index < canvas.colours;
}

bool xcfRawTile(const XcfCanvas& canvas, const XcfTile& tile, uint32_t bpp, size_t pixels) {
    if (tile.length < pixels * bpp) {
        return false;
    }
    uint8_t index = 0;
    // Raw pixels are interleaved and the index is each pixel's first byte: at 2 bytes a pixel,
    // bytes 0, 2, 4 and so on are checked.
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
    // Position in the tile, shared by both lambdas and never reset: each channel starts where the
    // one before it ended.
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
                // Code 253 means 3 literal bytes. Code 128 gives 128, which marks a longer run
                // whose real length follows in two bytes, high byte first.
                length = 256 - code;
                if (length == 128 && !longLength(length)) {
                    return false;
                }
                // Checked before the bytes are walked, and it keeps the subtraction from left from
                // wrapping.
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
                // Code 4 repeats a byte 5 times; code 127 gives 128, the same mark for a two-byte
                // length.
                length = size_t{code} + 1;
                if (length == 128 && !longLength(length)) {
                    return false;
                }
                uint8_t value = 0;
                // The value byte is consumed even for a long length of 0. Such a run leaves left
                // unchanged, but it uses up tile bytes, so the loop still ends.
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
bool xcfLevel(ByteCursor& in, const uint8_t* data, size_t size, const XcfCanvas& canvas,
              uint32_t bpp) {
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> tiles;
    if (!in.be32(w) || !in.be32(h) || w > canvas.width || h > canvas.height ||
        !xcfOffsets(in, size, tiles)) {
        return false;
    }
    uint32_t tx = 0, ty = 0;
    for (size_t j = 0; j < tiles.size(); ++j) {
        // Tiles are 64 x 64 except at the right and bottom edges: a level 100 wide has columns of
        // 64 and 36.
        const size_t ox = tx + 64 > w ? w % 64 : 64;
        const size_t oy = ty + 64 > h ? h % 64 : 64;
        // The last listed tile has no successor to measure against, so it is allowed six bytes a
        // pixel, 24576 for a full tile. That may reach past the file's end, where XcfTile supplies
        // zeros.
        size_t length = ox * oy * 6;
        if (j + 1 < tiles.size()) {
            // A tile's length is the distance to the next offset, so offsets must rise strictly; a
            // lower one would make the subtraction wrap.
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
        // The level is covered; offsets listed beyond this point are not examined.
        if (ty >= h) {
            break;
        }
    }
    return true;
}

bool xcfLayer(ByteCursor& in, const uint8_t* data, size_t size, const XcfCanvas& canvas) {
    uint32_t w = 0, h = 0, type = 0, hierarchy = 0, mask = 0;
    // The seek comes last because it leaves the layer record. Width and height are read to move
    // past them, and again from the hierarchy; the size limit is applied per level in xcfLevel.
    if (!in.be32(w) || !in.be32(h) || !in.be32(type) || !xcfString(in) ||
        !xcfProperties(in, nullptr) || !in.be32(hierarchy) || !in.be32(mask) ||
        !in.seek(hierarchy)) {
        return false;
    }
    uint32_t bpp = 0;
    std::vector<uint32_t> levels;
    if (!in.be32(w) || !in.be32(h) || !in.be32(bpp) || bpp < 1 || bpp > 4 ||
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
    ByteCursor in(data, size);
    XcfCanvas canvas;
    // The order matters: the properties supply the palette size tested at the end, and the surface
    // probe refuses a zero or oversized canvas before any level is compared with it.
    if (!in.skip(14) || !in.be32(canvas.width) || !in.be32(canvas.height) ||
        !in.be32(canvas.type) || canvas.type > kIndexed || !xcfProperties(in, &canvas) ||
        !sdlMakesPixelsFor(canvas.width, canvas.height, 32) ||
        (canvas.type == kIndexed && canvas.colours == 0)) {
        return false;
    }
    std::vector<uint32_t> layers, channels;
    // The two lists lie back to back, so both are read before the first seek moves the cursor
    // away.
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
        // The null canvas keeps a channel's properties from altering what the layers were checked
        // against.
        if (!in.seek(channel) || !in.be32(w) || !in.be32(h) || !xcfString(in) ||
            !xcfProperties(in, nullptr) || !in.be32(hierarchy)) {
            return false;
        }
    }
    return true;
}
