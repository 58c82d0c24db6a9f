#include "imagefile.h"

#include "datafile.h"
#include "frameloop.h"
#include "imagedecode.h"
#include "imageformats.h"
#include "surfaces.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

// Drops the session's reference to a decode.
struct FreeImage {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// The decodes kept by the open sessions, by the name's extension, a zero
// byte and the file's content; and by name, the file as it was when it was
// read, so that a file named again unchanged is not read again.
struct Kept {
    int sessions = 0;
    bool shown = false; // the outermost session shows loading (false with none open)
    std::unordered_map<std::string, std::unique_ptr<SDL_Surface, FreeImage>> decodes;
    ByFileIdentity<const SDL_Surface*> byName;
};
Kept kept;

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

// Checks and decodes `bytes`, the content of a file named with `extension`;
// null when it cannot be loaded.
SDL_Surface* decode(const std::string& extension, const std::string& bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const ImageFormat* format = identifyImage(extension, data, bytes.size());
    if (format == nullptr || (format->isWhole != nullptr && !format->isWhole(data, bytes.size()))) {
        return nullptr;
    }
    // Only the game's own loading, which shows its steps, is reached from the
    // game's entry through direct calls (loadingProgress).
    const ePageMayRun pageMayRun = kept.shown ? ePageMayRun::Yes : ePageMayRun::No;
    SDL_Surface* image =
        decodeImage(format->format, data, bytes.size(), extension.c_str(), pageMayRun);
    if (image != nullptr && !fitsItsRows(image)) {
        SDL_FreeSurface(image);
        image = nullptr;
    }
    return image;
}

} // namespace

SDL_Surface* CopyImage(const SDL_Surface* s) {
    const SDL_PixelFormat* f = s->format;
    SDL_Surface* copy = newSurfaceWithPixels(s);
    if (copy == nullptr) {
        return nullptr;
    }
    if (f->palette != nullptr && copy->format->palette != nullptr) {
        SDL_Palette* to = copy->format->palette;
        to->ncolors = std::min(f->palette->ncolors, to->ncolors);
        std::memcpy(to->colors, f->palette->colors,
                    sizeof(SDL_Color) * static_cast<size_t>(to->ncolors));
    }
    copyKeyAndAlpha(s, copy);
    return copy;
}

ImageLoadSession::ImageLoadSession(eLoadingShown shown) {
    if (kept.sessions++ == 0) {
        kept.shown = shown == eLoadingShown::Yes;
    }
}

ImageLoadSession::~ImageLoadSession() {
    if (--kept.sessions == 0) {
        kept.shown = false;
        kept.byName.clear();
        kept.decodes.clear();
        loadingEnded();
    }
}

void loadingProgress(int done, int total) {
    if (kept.shown) {
        loadingStep(done, total);
    }
}

SDL_Surface* LoadImage(const std::string& file) {
    const std::string extension = imageExtension(file);
    ByFileIdentity<const SDL_Surface*>::Seen seen;
    if (kept.sessions > 0) {
        if (const SDL_Surface* const* named = kept.byName.find(file, seen)) {
            return CopyImage(*named);
        }
    }
    std::string bytes;
    if (!readDataFile(file, bytes, isTgaName(extension) ? nullptr : mayBeAnImage)) {
        return nullptr;
    }
    if (kept.sessions == 0) {
        return decode(extension, bytes);
    }
    std::string key = extension;
    key += '\0';
    key += bytes;
    // The first load gets the decode itself, which the session keeps a
    // reference to (SDL frees a surface with its last reference): nothing is
    // drawn while a stage loads, so it stays as decoded for the copies. A
    // file named once (a background) is never copied.
    auto found = kept.decodes.find(key);
    const bool first = found == kept.decodes.end();
    if (first) {
        SDL_Surface* image = decode(extension, bytes);
        if (image == nullptr) {
            return nullptr;
        }
        ++image->refcount;
        found = kept.decodes.emplace(std::move(key), image).first;
    }
    SDL_Surface* decoded = found->second.get();
    kept.byName.keep(file, seen, decoded);
    return first ? decoded : CopyImage(decoded);
}
