/*
 * Steps over each chunk by its declared size and succeeds on reaching a BODY tag with at least
 * eight bytes left; BODY's own size is not read.
 */
#include "checks.h"

#include "cursor.h"

bool lbmIsWhole(const uint8_t* data, size_t size) {
    ByteCursor in(data, size);
    if (!in.skip(12)) { // "FORM", the form's size, "ILBM" or "PBM "
        return false;
    }
    for (;;) {
        if (in.left() < 8) {
            return false;
        }
        if (in.lookingAt("BODY", 4)) {
            return true;
        }
        uint32_t length = 0;
        in.skip(4);
        in.be32(length);
        // An odd-sized chunk has a padding byte: a length of 5 moves 6.
        if (!in.skip(size_t{length} + (length & 1))) {
            return false;
        }
    }
}
