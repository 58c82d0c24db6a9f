#ifndef JOGO_TEST_PNG_H
#define JOGO_TEST_PNG_H

// A small PNG encoder for test fixtures: any colour type and bit depth, with
// optional palette and transparency chunks, so a test makes exactly the image
// its fault needs. The deflate stream uses stored blocks: big, but simple.

#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
    int width = 0;
    int height = 0;
    int colorType = 6; // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 8;
    std::vector<uint8_t> rows;    // packed scanlines, no filter bytes
    std::vector<uint8_t> palette; // PLTE: r, g, b per entry
    std::vector<uint8_t> trns;    // tRNS, as PNG stores it
};

std::vector<uint8_t> encodePng(const PngImage& image);

// The CRC-32 that PNG puts after each chunk (over its type and data).
uint32_t pngCrc(const uint8_t* data, size_t n);

// An 8-bit RGBA image; pixel (x, y) is 0xRRGGBBAA.
PngImage rgbaImage(int width, int height, uint32_t (*pixel)(int x, int y));
// An 8-bit RGBA image of one colour.
PngImage solidImage(int width, int height, uint32_t rgba);

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void writeText(const std::string& path, const std::string& text);
std::vector<uint8_t> readBytes(const std::string& path);

#endif
