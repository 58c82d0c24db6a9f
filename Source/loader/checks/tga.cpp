/*
 * Reads the header, steps over what lies before the pixels, then checks that the remaining bytes
 * can supply width times height pixels: by one division for raw data, by walking the packets
 * otherwise.
 */
#include "checks.h"

#include "cursor.h"

#include <algorithm>

bool tgaIsWhole(const uint8_t* data, size_t size) {
    ByteCursor in(data, size);
    // The 18-byte header.
    uint8_t idLength = 0, colourMapType = 0, type = 0, mapBits = 0, pixelBits = 0;
    unsigned mapLength = 0, w = 0, h = 0;
    if (!in.byte(idLength) || !in.byte(colourMapType) || !in.byte(type) ||
        !in.skip(2) /* first map entry */ || !in.le16(mapLength) || !in.byte(mapBits) ||
        !in.skip(4) /* origin */ || !in.le16(w) || !in.le16(h) || !in.byte(pixelBits) ||
        !in.skip(1) /* descriptor */) {
        return false;
    }
    // Bits round up to whole bytes: 15 bits take 2.
    const size_t mapBytes = (size_t{mapBits} + 7) / 8;
    const size_t pixelBytes = (size_t{pixelBits} + 7) / 8;
    if (!in.skip(idLength + (colourMapType != 0 ? mapLength * mapBytes : 0))) {
        return false;
    }
    size_t pixels = size_t{w} * h;
    if (type < 9) { // raw pixels
        return pixelBytes == 0 || in.left() / pixelBytes >= pixels;
    }
    // Packets: a count byte, then one pixel repeated or that many pixels.
    while (pixels > 0) {
        uint8_t packet = 0;
        if (!in.byte(packet)) {
            return false;
        }
        // The low seven bits hold the count less one, so 0x83 repeats one pixel 4 times. Capping
        // at the pixels still wanted keeps the subtraction below from wrapping.
        const size_t count = std::min<size_t>((packet & 0x7F) + 1, pixels);
        if (!in.skip((packet & 0x80) != 0 ? pixelBytes : count * pixelBytes)) {
            return false;
        }
        pixels -= count;
    }
    return true;
}
