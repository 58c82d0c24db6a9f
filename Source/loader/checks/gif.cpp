#include "checks.h"

#include "cursor.h"

namespace {

// A GIF's data sub-blocks: a length byte, that many bytes, until an empty one.
bool gifSubBlocks(ByteCursor& in) {
    uint8_t length = 0;
    do {
        if (!in.byte(length) || !in.skip(length)) {
            return false;
        }
    } while (length != 0);
    return true;
}

} // namespace

bool gifIsWhole(const uint8_t* data, size_t size) {
    ByteCursor in(data, size);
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
            // A graphic control extension's first block is read whatever its
            // length, an empty one too; the blocks after it up to an empty
            // one follow. The decoder reads blocks until an empty one for
            // ever once the file has ended.
            uint8_t label = 0, length = 0;
            if (!in.byte(label) || (label == 0xF9 && (!in.byte(length) || !in.skip(length))) ||
                !gifSubBlocks(in)) {
                return false;
            }
            continue;
        }
        if (c != ',') {
            continue; // the decoder skips stray bytes between blocks
        }
        // Left and top (4 bytes), width, height, flags.
        unsigned w = 0, h = 0;
        uint8_t imageFlags = 0;
        if (!in.skip(4) || !in.le16(w) || !in.le16(h) || !in.byte(imageFlags)) {
            return false;
        }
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
