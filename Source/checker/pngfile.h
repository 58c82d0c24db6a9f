#ifndef JOGO_PNGFILE_H
#define JOGO_PNGFILE_H

// The game's one PNG writer: any colour type and bit depth, with optional
// palette and transparency chunks. The stage map is written with it, and the
// tests make exactly the image a fault needs with it.

#include <cstddef>
#include <cstdint>
#include <vector>

struct PngImage {
    int width = 0;
    int height = 0;
    int colorType = 6; // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 8;
    std::vector<uint8_t> rows;    // packed scanlines, no filter bytes
    std::vector<uint8_t> palette; // PLTE: r, g, b per entry
    std::vector<uint8_t> trns;    // tRNS, as PNG stores it
    int level = 6;                // zlib's compression level, 0 (stored) to 9
};

// The whole file: signature, IHDR, PLTE and tRNS when given, one IDAT (rows
// unfiltered), IEND. Throws std::invalid_argument when the rows do not match
// the size, colour type and depth.
std::vector<uint8_t> encodePng(const PngImage& image);

// The CRC-32 that PNG puts after each chunk (over its type and data).
uint32_t pngCrc(const uint8_t* data, size_t n);

#endif
