#include "checks.h"

#include "cursor.h"

namespace {

// The decoder reads the window's corners and the row length as signed.
bool signed16(ByteCursor& in, long long& out) {
    unsigned value = 0;
    if (!in.le16(value)) {
        return false;
    }
    out = static_cast<int16_t>(value);
    return true;
}

} // namespace

bool pcxIsWhole(const uint8_t* data, size_t size) {
    ByteCursor in(data, size);
    if (in.left() < 128) { // the header
        return false;
    }
    uint8_t bitsPerPlane = 0;
    long long xMin = 0, yMin = 0, xMax = 0, yMax = 0, bytesPerLine = 0;
    in.skip(3);
    in.byte(bitsPerPlane);
    signed16(in, xMin);
    signed16(in, yMin);
    signed16(in, xMax);
    signed16(in, yMax);
    in.seek(66);
    signed16(in, bytesPerLine);
    const long long w = xMax - xMin + 1;
    const long long h = yMax - yMin + 1;
    // Eight-bit planes are copied pixel by pixel out of a row of
    // bytesPerLine bytes.
    return w > 0 && h > 0 && bytesPerLine > 0 && !(bitsPerPlane == 8 && bytesPerLine < w);
}
