#include "sdlformat.h"

#include "imageformats.h"
#include "surfaces.h"

#include <SDL.h>
#include <SDL_image.h>

#include <sstream>
#include <utility>

namespace {

// The picture as 32-bit pixels of one fixed layout, so that two decodes of
// different layouts (a palette, 24 bits, a colour key) compare by what they
// show.
SurfacePtr asArgb(const SDL_Surface* s) {
    SDL_PixelFormat argb{};
    argb.BitsPerPixel = 32;
    argb.BytesPerPixel = 4;
    argb.Amask = 0xFF000000u;
    argb.Rmask = 0x00FF0000u;
    argb.Gmask = 0x0000FF00u;
    argb.Bmask = 0x000000FFu;
    argb.Ashift = 24;
    argb.Rshift = 16;
    argb.Gshift = 8;
    argb.alpha = 255;
    return SurfacePtr(SDL_ConvertSurface(const_cast<SDL_Surface*>(s), &argb, SDL_SWSURFACE));
}

std::string pictureDifference(const SDL_Surface* sdl, const SDL_Surface* ours) {
    std::ostringstream why;
    if (sdl->w != ours->w || sdl->h != ours->h) {
        why << "SDL_image decodes " << sdl->w << "x" << sdl->h << ", the game " << ours->w << "x"
            << ours->h;
        return why.str();
    }
    const SurfacePtr a = asArgb(sdl);
    const SurfacePtr b = asArgb(ours);
    if (!a || !b) {
        return "SDL cannot convert the pictures to compare them";
    }
    for (int y = 0; y < a->h; ++y) {
        const auto* ra = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(a->pixels) +
                                                           y * a->pitch);
        const auto* rb = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(b->pixels) +
                                                           y * b->pitch);
        for (int x = 0; x < a->w; ++x) {
            if (ra[x] != rb[x]) {
                why << "pixel (" << x << ", " << y << "): SDL_image 0x" << std::hex << ra[x]
                    << ", the game 0x" << rb[x];
                return why.str();
            }
        }
    }
    return {};
}

} // namespace

std::optional<eImageFormat> formatSdlImagePicks(const std::string& bytes,
                                                const std::string& extension) {
    if (isTgaName(extension)) {
        return eImageFormat::TGA;
    }
    static const std::pair<int (*)(SDL_RWops*), eImageFormat> kProbes[] = {
        {IMG_isCUR, eImageFormat::CUR},  {IMG_isICO, eImageFormat::ICO},
        {IMG_isBMP, eImageFormat::BMP},  {IMG_isGIF, eImageFormat::GIF},
        {IMG_isJPG, eImageFormat::JPEG}, {IMG_isLBM, eImageFormat::LBM},
        {IMG_isPCX, eImageFormat::PCX},  {IMG_isPNG, eImageFormat::PNG},
        {IMG_isPNM, eImageFormat::PNM},  {IMG_isTIF, eImageFormat::TIF},
        {IMG_isXCF, eImageFormat::XCF},  {IMG_isXPM, eImageFormat::XPM},
        {IMG_isXV, eImageFormat::XV},    {IMG_isWEBP, eImageFormat::WEBP},
    };
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    std::optional<eImageFormat> picked;
    for (const auto& [probe, format] : kProbes) {
        if (probe(source) != 0) {
            picked = format;
            break;
        }
    }
    SDL_FreeRW(source);
    return picked;
}

std::string sameOutcomeAsSdlImage(const std::string& bytes, const std::string& extension,
                                  const SDL_Surface* ours) {
    // SDL_image's IMG_Load through the platform's decode call, without the
    // format table and its walks: the file read as from disk, where a read
    // past the end gets nothing (SDL's own memory reader would leave a short
    // read's buffer as it was, and a decoder would make a picture of that).
    const std::optional<eImageFormat> probed = formatSdlImagePicks(bytes, extension);
    const SurfacePtr sdl(decodeImage(probed.value_or(eImageFormat::TGA),
                                     reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                     extension.c_str(), ePageMayRun::No));
    if (!sdl && ours == nullptr) {
        return {};
    }
    if (!sdl) {
        return "SDL_image refuses the file (" + std::string(IMG_GetError()) +
               "), the game decodes it";
    }
    if (ours == nullptr) {
        std::ostringstream why;
        why << "SDL_image decodes the file (" << sdl->w << "x" << sdl->h
            << "), the game refuses it";
        return why.str();
    }
    return pictureDifference(sdl.get(), ours);
}
