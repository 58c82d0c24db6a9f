#ifndef JOGO_IMAGEDECODE_H
#define JOGO_IMAGEDECODE_H

// Decoding an image file, and what each platform decodes. The loader tells
// the format and checks the file's structure first (imageformats.h); this
// only turns checked bytes into a surface. Sides: desktop/images.cpp
// (SDL_image), browser/platform.cpp with browser/library_images.js.

#include <SDL_video.h>

#include <cstddef>
#include <cstdint>

// The image formats the loader tells apart (imageformats.h has the table).
enum class eImageFormat {
    TGA,
    CUR,
    ICO,
    BMP,
    GIF,
    JPEG,
    LBM,
    PCX,
    PNG,
    PNM,
    TIF,
    XCF,
    XPM,
    XV,
    WEBP
};

// Whether the browser build decodes an image of `format` whose file begins
// with `data` (`size` bytes, at least the first 2 for a PNM): the formats
// below, and binary grey and colour PNM (P5, P6). The one list of them: its
// decodeImage refuses the others; natively jogo-check warns of them.
inline bool browserDecodes(eImageFormat format, const uint8_t* data, size_t size) {
    switch (format) {
    case eImageFormat::PNG:
    case eImageFormat::GIF:
    case eImageFormat::JPEG:
    case eImageFormat::BMP:
    case eImageFormat::TGA:
        return true;
    case eImageFormat::PNM:
        return size >= 2 && (data[1] == '5' || data[1] == '6');
    default:
        return false;
    }
}

// What a phone's browser holds of a stage's images, in pixels. Safari on
// iPhones and iPads draws nothing into a canvas of more pixels than
// kPhoneCanvasPixels. kPhoneStagePixels is the page's budget for a stage's
// images together, decoded at 4 bytes a pixel: 256 MB, which a phone's tab
// can hold beside the game (the shipped stage takes 3.5 M pixels, the tallest
// background the game reads, 800 x 33,367, 26.7 M). The page refuses a stage
// over the budget before it decodes an image; jogo-check warns of both.
constexpr long long kPhoneCanvasPixels = 4096LL * 4096;
constexpr long long kPhoneStagePixels = 4 * kPhoneCanvasPixels;

// True natively, where decodeImage decodes every format of the table; false
// in the browser, which decodes those browserDecodes names.
bool decodesEveryFormat();

// Whether a decode may let the page run before it returns: only in the
// game's own loading of a stage, reached from the game's entry through direct
// calls (as loadingStep is); never in a check the page starts by itself.
enum class ePageMayRun { No, Yes };

// Decodes the whole image file in `data` (`size` bytes), already told to be
// of `format` and checked whole, into a new surface owned by the caller; null
// when the platform's decoder cannot. `extension` is what follows the name's
// last dot (TGA is known by it). Natively SDL_image decodes every format, as
// IMG_Load would, and `pageMayRun` changes nothing; the browser decodes
// those browserDecodes names, into 32-bit RGBA, and with ePageMayRun::Yes
// decodes a large image in a worker (the same decoder, the same pixels)
// while the page runs, as it does between loading steps.
SDL_Surface* decodeImage(eImageFormat format, const uint8_t* data, size_t size,
                         const char* extension, ePageMayRun pageMayRun);

#endif
