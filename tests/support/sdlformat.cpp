#include "sdlformat.h"

#include "imageformats.h"

#include <SDL_image.h>

#include <utility>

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
