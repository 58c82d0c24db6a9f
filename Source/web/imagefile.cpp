// The browser build's image loader, until the game's own (Source/imagefile.cpp)
// uses only what the browser's SDL_image offers: it has no IMG_LoadPNG_RW, and
// its RWops is a handle that SDL_RWclose cannot close. Same contract and the
// same checks; the decoding is the browser SDL_image's (stb_image in wasm),
// which gives every image as 32-bit RGBA. Remove this file, and its line in
// web/web.cmake, once Source/imagefile.cpp builds for the browser.
#include "imagefile.h"

#include "datafile.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>

namespace {

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The PNG signature, then whole chunks up to and including IEND.
bool wholePng(const std::string& text) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t size = text.size();
    if (size < sizeof kSignature || !std::equal(kSignature, kSignature + 8, bytes)) {
        return false;
    }
    size_t pos = 8;
    while (size - pos >= 12) {
        const size_t length = bigEndian32(bytes + pos);
        if (length > size - pos - 12) {
            return false;
        }
        const bool end = std::equal(bytes + pos + 4, bytes + pos + 8, "IEND");
        pos += 12 + length;
        if (end) {
            return true;
        }
    }
    return false;
}

} // namespace

GenericSurface* LoadImage(const std::string& file) {
    std::string bytes;
    if (!readDataFile(file, bytes) || !wholePng(bytes)) {
        return nullptr;
    }
    // No null test on the handle: the browser's first free handle is 0. The
    // decoder frees it (freesrc 1).
    return IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
}
