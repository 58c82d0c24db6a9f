/*
 * Builds RGBA images in memory and moves bytes between vectors and files. Both image makers append
 * four bytes a pixel, left to right and top row first, ready for the PNG writer.
 */
#include "png.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

PngImage rgbaImage(int width, int height, uint32_t (*pixel)(int x, int y)) {
    PngImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t v = pixel(x, y);
            // The highest byte goes first, so 0xFF0000FF is stored as FF 00 00 FF: red, green,
            // blue, alpha on any byte order.
            for (int shift = 24; shift >= 0; shift -= 8) {
                image.rows.push_back(static_cast<uint8_t>(v >> shift));
            }
        }
    }
    return image;
}

PngImage solidImage(int width, int height, uint32_t rgba) {
    PngImage image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            image.rows.push_back(static_cast<uint8_t>(rgba >> shift));
        }
    }
    return image;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one check covers both.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

void writeText(const std::string& path, const std::string& text) {
    writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A file that cannot be opened gives an empty vector, not an exception.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
