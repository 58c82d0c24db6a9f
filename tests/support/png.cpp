#include "png.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

uint32_t crc32(const uint8_t* data, size_t n) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            table[i] = c;
        }
        ready = true;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(body.data(), body.size()));
}

std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        const size_t len = std::min<size_t>(65535, raw.size() - pos);
        const bool last = pos + len == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(len));
        z.push_back(static_cast<uint8_t>(len >> 8));
        z.push_back(static_cast<uint8_t>(~len));
        z.push_back(static_cast<uint8_t>(~len >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos),
                 raw.begin() + static_cast<long>(pos + len));
        pos += len;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);
    return z;
}

int channels(int colorType) {
    switch (colorType) {
    case 0:
    case 3:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    }
    throw std::invalid_argument("colour type");
}

} // namespace

uint32_t pngCrc(const uint8_t* data, size_t n) {
    return crc32(data, n);
}

std::vector<uint8_t> encodePng(const PngImage& image) {
    const size_t rowBytes =
        (static_cast<size_t>(image.width) * channels(image.colorType) * image.bitDepth + 7) / 8;
    if (image.rows.size() != rowBytes * static_cast<size_t>(image.height)) {
        throw std::invalid_argument("row data does not match the image size");
    }
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, static_cast<uint32_t>(image.width));
    put32(ihdr, static_cast<uint32_t>(image.height));
    ihdr.push_back(static_cast<uint8_t>(image.bitDepth));
    ihdr.push_back(static_cast<uint8_t>(image.colorType));
    ihdr.insert(ihdr.end(), {0, 0, 0});
    chunk(out, "IHDR", ihdr);
    if (!image.palette.empty()) {
        chunk(out, "PLTE", image.palette);
    }
    if (!image.trns.empty()) {
        chunk(out, "tRNS", image.trns);
    }
    std::vector<uint8_t> raw;
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        auto row = image.rows.begin() + static_cast<long>(rowBytes * static_cast<size_t>(y));
        raw.insert(raw.end(), row, row + static_cast<long>(rowBytes));
    }
    chunk(out, "IDAT", zlibStored(raw));
    chunk(out, "IEND", {});
    return out;
}

PngImage rgbaImage(int width, int height, uint32_t (*pixel)(int x, int y)) {
    PngImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t v = pixel(x, y);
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
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

void writeText(const std::string& path, const std::string& text) {
    writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
