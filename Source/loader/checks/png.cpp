/*
 * Moves from chunk to chunk by declared length and succeeds only on an IEND inside the buffer;
 * checksums are stepped over, not verified.
 */
#include "checks.h"

#include "cursor.h"

bool pngIsWhole(const uint8_t* data, size_t size) {
    ByteCursor in(data, size);
    if (!in.lookingAt("\x89PNG\r\n\x1A\n", 8)) {
        return false;
    }
    in.skip(8);
    // Chunks: length, type, data, checksum.
    while (in.left() >= 12) {
        uint32_t length = 0;
        in.be32(length);
        const bool end = in.lookingAt("IEND", 4);
        // The length counts data alone; the 8 covers type and checksum, so 13 data bytes skip 21.
        if (!in.skip(size_t{8} + length)) {
            return false;
        }
        if (end) {
            return true; // libpng never reads what follows
        }
    }
    return false;
}
