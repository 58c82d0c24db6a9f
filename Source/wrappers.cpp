#include "wrappers.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <vector>

namespace {

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The bytes so far do not rule out a PNG.
bool startsLikePng(const std::vector<uint8_t>& bytes) {
    const size_t n = std::min(bytes.size(), sizeof kPngSignature);
    return std::equal(kPngSignature, kPngSignature + n, bytes.begin());
}

// The PNG signature, then whole chunks (length, type, data, checksum) up to
// and including IEND. Bytes after IEND are allowed; libpng never reads them.
bool wholePng(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < sizeof kPngSignature || !startsLikePng(bytes)) {
        return false;
    }
    size_t pos = 8;
    while (bytes.size() - pos >= 12) {
        const size_t length = bigEndian32(&bytes[pos]);
        if (length > bytes.size() - pos - 12) {
            return false;
        }
        const bool end = std::equal(&bytes[pos + 4], &bytes[pos + 8], "IEND");
        pos += 12 + length;
        if (end) {
            return true;
        }
    }
    return false;
}

} // namespace

GenericSurface* CreateSurface(uint32_t flags, uint32_t w, uint32_t h, uint32_t bpp, uint32_t r,
                              uint32_t g, uint32_t b, uint32_t a) {
    return SDL_CreateRGBSurface(flags, static_cast<int>(w), static_cast<int>(h),
                                static_cast<int>(bpp), r, g, b, a);
}

void BlitSurface(GenericSurface* src, GenericRect* srcrect, GenericSurface* dest,
                 GenericRect* destrect) {
    SDL_UpperBlit(src, srcrect, dest, destrect);
}

GenericSurface* LoadImage(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (!startsLikePng(bytes) || bytes.size() > INT_MAX) {
            return nullptr; // and reads no further: a device may never end
        }
    }
    // SDL_image's reader never tells libpng that the file has ended (libpng
    // then sees stale bytes, and may loop on them for ever), so only a file
    // whose chunks are all there goes to the decoder.
    if (!wholePng(bytes)) {
        return nullptr;
    }
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (source == nullptr) {
        return nullptr;
    }
    GenericSurface* image = IMG_LoadPNG_RW(source);
    SDL_RWclose(source);
    return image;
}

void FreeSurface(GenericSurface* s) {
    SDL_FreeSurface(s);
}

int truncToPixel(float coord) {
    // 2147483648.0f is the first float past INT_MAX; NaN falls to 0.
    if (coord >= 2147483648.0f) {
        return INT_MAX;
    }
    if (coord < -2147483648.0f) {
        return INT_MIN;
    }
    if (coord != coord) {
        return 0;
    }
    return static_cast<int>(coord);
}
