/*
 * Builds a whole PNG in memory as one byte vector, with zlib doing the compression and the
 * checksums. encodePng checks the row data against the image's size, compresses the rows in one
 * go, then appends the chunks one by one through the helper that frames each with its length and
 * CRC. A size mismatch, an unknown colour type or a failed compression throws
 * std::invalid_argument.
 */
#include "pngfile.h"

#include <stdexcept>
#include <zlib.h>

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
    // Highest byte first, as PNG stores its integers: 13 becomes 00 00 00 0D.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    // Taken after the length is written, so that the CRC leaves the length out.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, pngCrc(out.data() + start, out.size() - start));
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
    return static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(n)));
}

std::vector<uint8_t> encodePng(const PngImage& image) {
    // Rounded up to whole bytes: 10 grey pixels at 1 bit give (10 + 7) / 8 = 2 bytes.
    const size_t rowBytes =
        (static_cast<size_t>(image.width) * channels(image.colorType) * image.bitDepth + 7) / 8;
    if (image.width < 0 || image.height < 0 ||
        image.rows.size() != rowBytes * static_cast<size_t>(image.height)) {
        throw std::invalid_argument("row data does not match the image size");
    }
    // Each row: filter type 0 (none), then its bytes.
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        const auto row = image.rows.begin() + static_cast<std::ptrdiff_t>(rowBytes * y);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    }
    // The worst case, so the buffer cannot be too small; compress2 then replaces it with the
    // length really used.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                  image.level) != Z_OK) {
        throw std::invalid_argument("cannot compress the rows");
    }
    packed.resize(packedSize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(image.width));
    put32(header, static_cast<uint32_t>(image.height));
    header.push_back(static_cast<uint8_t>(image.bitDepth));
    header.push_back(static_cast<uint8_t>(image.colorType));
    header.insert(header.end(), {0, 0, 0}); // deflate, adaptive filters, no interlace
    chunk(png, "IHDR", header);
    // The palette has to come before tRNS, and both before IDAT.
    if (!image.palette.empty()) {
        chunk(png, "PLTE", image.palette);
    }
    if (!image.trns.empty()) {
        chunk(png, "tRNS", image.trns);
    }
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    return png;
}
