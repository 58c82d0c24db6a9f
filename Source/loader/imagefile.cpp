#include "imagefile.h"

#include "datafile.h"
#include "imageformats.h"
#include "platform.h"

#include <SDL.h>

#include <string>

namespace {

// What the game needs of a surface to read its pixels: whole bytes a pixel,
// rows as long as the width says, and a palette for a one-byte surface. A
// hostile BMP header has SDL_image make a surface of 4 bits a pixel, whose
// rows are half as long as the game would read.
bool fitsItsRows(const SDL_Surface* image) {
    const SDL_PixelFormat* format = image->format;
    if (image->w <= 0 || image->h <= 0) {
        return image->w >= 0 && image->h >= 0;
    }
    return format->BitsPerPixel >= 8 && format->BytesPerPixel >= 1 && format->BytesPerPixel <= 4 &&
           image->pixels != nullptr &&
           image->pitch >= static_cast<long long>(image->w) * format->BytesPerPixel &&
           (format->BytesPerPixel != 1 || format->palette != nullptr);
}

} // namespace

SDL_Surface* LoadImage(const std::string& file) {
    const std::string extension = imageExtension(file);
    std::string bytes;
    if (!readDataFile(file, bytes, isTgaName(extension) ? nullptr : mayBeAnImage)) {
        return nullptr;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const ImageFormat* format = identifyImage(extension, data, bytes.size());
    if (format == nullptr || (format->isWhole != nullptr && !format->isWhole(data, bytes.size()))) {
        return nullptr;
    }
    SDL_Surface* image = decodeImage(format->format, data, bytes.size(), extension.c_str());
    if (image != nullptr && !fitsItsRows(image)) {
        SDL_FreeSurface(image);
        image = nullptr;
    }
    return image;
}
