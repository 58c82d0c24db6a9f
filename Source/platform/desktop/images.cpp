// The native side of image decoding: SDL_image over the file in memory.
#include "imagedecode.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {

// The whole file in memory, read the way SDL reads a file on disk (a seek
// may pass the end; a read there gets nothing), except that the part of a
// read that falls past the end is zeros. Some decoders never look at how much
// they got, and would otherwise decode what an earlier read left in their
// buffer.
struct MemoryFile {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

MemoryFile& memoryOf(SDL_RWops* rw) {
    return *static_cast<MemoryFile*>(rw->hidden.unknown.data1);
}

int SDLCALL memorySeek(SDL_RWops* rw, int offset, int whence) {
    MemoryFile& file = memoryOf(rw);
    long long base = 0;
    if (whence == RW_SEEK_CUR) {
        base = static_cast<long long>(file.pos);
    } else if (whence == RW_SEEK_END) {
        base = static_cast<long long>(file.size);
    } else if (whence != RW_SEEK_SET) {
        SDL_SetError("Unknown value for 'whence'");
        return -1;
    }
    const long long to = base + offset;
    if (to < 0 || to > INT_MAX) {
        SDL_SetError("Error seeking in datastream");
        return -1;
    }
    file.pos = static_cast<size_t>(to);
    return static_cast<int>(to);
}

int SDLCALL memoryRead(SDL_RWops* rw, void* ptr, int size, int maxnum) {
    MemoryFile& file = memoryOf(rw);
    if (size <= 0 || maxnum <= 0) {
        return 0;
    }
    const size_t wanted = static_cast<size_t>(size) * static_cast<size_t>(maxnum);
    const size_t there = file.pos < file.size ? std::min(wanted, file.size - file.pos) : 0;
    if (there > 0) {
        std::memcpy(ptr, file.data + file.pos, there);
    }
    std::memset(static_cast<uint8_t*>(ptr) + there, 0, wanted - there);
    file.pos += there;
    return static_cast<int>(there / static_cast<size_t>(size));
}

int SDLCALL memoryWrite(SDL_RWops*, const void*, int, int) {
    SDL_SetError("Can't write to an image being loaded");
    return -1;
}

int SDLCALL memoryClose(SDL_RWops*) {
    return 0;
}

// SDL_image gives a grey PNG with a transparent grey level (a tRNS chunk) as
// two bytes a pixel, grey then alpha, but with the colour masks of a
// three-byte image: it is drawn green and its transparent level shows. Its
// blue mask reaching past the pixel's 16 bits gives it away.
bool isBrokenGreyAlpha(const SDL_Surface* image) {
    return image->format->BytesPerPixel == 2 && image->format->Bmask > 0xFFFF &&
           image->pixels != nullptr && image->pitch >= 2LL * image->w;
}

// Rebuilds such an image as the 32-bit RGBA surface an RGBA PNG loads as;
// null if SDL cannot make one.
SDL_Surface* greyAlphaAsRgba(SDL_Surface* broken) {
    const bool little = SDL_BYTEORDER == SDL_LIL_ENDIAN;
    SDL_Surface* rgba = SDL_CreateRGBSurface(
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

// SDL_image decodes here and now, whoever asks.
SDL_Surface* decodeImage(eImageFormat format, const uint8_t* data, size_t size,
                         const char* extension, ePageMayRun /*pageMayRun*/) {
    MemoryFile memory{data, size, 0};
    SDL_RWops* source = SDL_AllocRW();
    if (source == nullptr) {
        return nullptr;
    }
    source->seek = memorySeek;
    source->read = memoryRead;
    source->write = memoryWrite;
    source->close = memoryClose;
    source->hidden.unknown.data1 = &memory;
    // The decoder IMG_Load itself would pick: SDL_image asks the same
    // questions of the first bytes as the format table, in the same order.
    std::string type = extension;
    SDL_Surface* image = IMG_LoadTyped_RW(source, 0, type.empty() ? nullptr : &type[0]);
    SDL_FreeRW(source);

    if (image != nullptr && format == eImageFormat::PNG && isBrokenGreyAlpha(image)) {
        SDL_Surface* fixed = greyAlphaAsRgba(image);
        SDL_FreeSurface(image);
        image = fixed;
    }
    return image;
}
