#include "imagefile.h"

#include "datafile.h"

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

// SDL_image gives a grey PNG with a transparent grey level (a tRNS chunk) as
// two bytes a pixel, grey then alpha, but with the colour masks of a
// three-byte image: it is drawn green and its transparent level shows. Its
// blue mask reaching past the pixel's 16 bits gives it away. Rebuilds it as
// the 32-bit RGBA surface an RGBA PNG loads as; null if SDL cannot make one.
GenericSurface* greyAlphaAsRgba(GenericSurface* broken) {
    const bool little = SDL_BYTEORDER == SDL_LIL_ENDIAN;
    GenericSurface* rgba = SDL_CreateRGBSurface(
        SDL_SWSURFACE, broken->w, broken->h, 32, little ? 0x000000FFu : 0xFF000000u,
        little ? 0x0000FF00u : 0x00FF0000u, little ? 0x00FF0000u : 0x0000FF00u,
        little ? 0xFF000000u : 0x000000FFu);
    if (rgba == nullptr) {
        return nullptr;
    }
    for (int y = 0; y < broken->h; ++y) {
        const uint8_t* from =
            static_cast<const uint8_t*>(broken->pixels) + static_cast<ptrdiff_t>(y) * broken->pitch;
        uint8_t* to = static_cast<uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch;
        for (int x = 0; x < broken->w; ++x) {
            const uint8_t grey = from[2 * x];
            const uint8_t alpha = from[2 * x + 1];
            const uint8_t pixel[4] = {grey, grey, grey, alpha}; // R, G, B, A in memory
            std::copy(pixel, pixel + 4, to + 4 * x);
        }
    }
    return rgba;
}

} // namespace

GenericSurface* LoadImage(const std::string& file) {
    std::string text;
    if (!readDataFile(file, text)) {
        return nullptr;
    }
    const std::vector<uint8_t> bytes(text.begin(), text.end());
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
    if (image != nullptr && image->format->BytesPerPixel == 2 && image->format->Bmask > 0xFFFF) {
        GenericSurface* fixed = greyAlphaAsRgba(image);
        SDL_FreeSurface(image);
        image = fixed;
    }
    return image;
}
