#ifndef JOGO_TEST_PNG_H
#define JOGO_TEST_PNG_H

// Test fixtures: images made with the game's own PNG writer (pngfile.h), so a
// test makes exactly the image its fault needs, and small file helpers.

#include "pngfile.h"

#include <cstdint>
#include <string>
#include <vector>

// An 8-bit RGBA image; pixel (x, y) is 0xRRGGBBAA.
PngImage rgbaImage(int width, int height, uint32_t (*pixel)(int x, int y));
// An 8-bit RGBA image of one colour.
PngImage solidImage(int width, int height, uint32_t rgba);

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void writeText(const std::string& path, const std::string& text);
std::vector<uint8_t> readBytes(const std::string& path);

#endif
