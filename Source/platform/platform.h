#ifndef JOGO_PLATFORM_H
#define JOGO_PLATFORM_H

// Everything that differs between the native game and the browser build.
// The native side is Source/platform/ (native.cpp, native_image.cpp); the
// browser's is Source/web/. Each build links exactly one of them; nothing
// else in the game knows which one it runs on, and every rule around these
// calls (the format table, the structure checks, the clock's use) is shared.

#include <SDL_video.h>

#include <cstddef>
#include <cstdint>

// The frame loop calls it after each frame. Natively it returns at once: the
// loop has no pacing. In the browser it hands control back to the page until
// its next animation frame, so the canvas shows the frame and keys arrive.
void yieldFrame();

// A step of the game's own loading of a stage: `done` of `total` done
// (imagefile.h, loadingProgress, is the one caller). Natively it returns at
// once. In the browser the page hears of it (Module.onLoadingProgress) and,
// once the game has worked about a frame's time since the page last ran, the
// page runs before the game goes on, so it stays alive and its loading bar
// moves. There the build unwinds and resumes the game around that wait, as
// for yieldFrame: it must be reached from the game's entry through direct
// calls only (no virtual call, no std::function on the way).
void loadingStep(int done, int total);

// The game's loading of a stage is over (the outermost ImageLoadSession has
// ended). Natively it does nothing. The browser frees the pictures it made
// ahead while the game waited for its image decoder, and that the game never
// asked for: nothing made for loading outlives it.
void loadingEnded();

// Names the window: its caption and, when `icon` is not null, the picture a
// task bar shows for it. The icon must be given before the video mode is
// set; the caption may change at any time. The browser's page has its own
// title and icon: there this does nothing.
void nameWindow(const char* caption, SDL_Surface* icon);

// SDL's video start turns SIGINT and SIGTERM into a quit request, which the
// game does not read. Call it after the window opens: natively the two
// signals get their default action back, so they end the process at once
// (status 130, 143 in a shell); the browser has no such signals.
void defaultQuitSignals();

// The game's default clock, in milliseconds: natively SDL's counter, which
// the process entry starts; in the browser SDL's counter once the screen is
// open and 0 before.
int platformTicks();

// True, with the key in `key`, when SDL keeps a colour key for `s`. The
// browser's SDL keeps none where the game can read it: there it is false.
bool surfaceColorKey(const SDL_Surface* s, uint32_t& key);

// The surface alpha SDL keeps for `s` (SDL_SetAlpha's; 255 is opaque). The
// browser's SDL keeps none where the game can read it: there it is 255.
uint8_t surfaceAlpha(const SDL_Surface* s);

// Gives `to` the colour key and surface alpha of `from` (same size and
// format), as SDL keeps them. The browser's SDL keeps neither where the game
// can read them: there it does nothing.
void copyKeyAndAlpha(const SDL_Surface* from, SDL_Surface* to);

// A new surface of the size and pixel format (masks, bits) of `from`,
// holding its pixels wherever SDL keeps them, owned by the caller: natively
// every byte of its rows; in the browser also the canvas that blits draw
// from, which it shares with `from` (the game never draws into an image), so
// it draws exactly as `from` does. No palette, colour key or alpha
// (copyKeyAndAlpha). Null when SDL cannot make one.
SDL_Surface* newSurfaceWithPixels(const SDL_Surface* from);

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

// Whether a decode may let the page run before it returns: only in the
// game's own loading of a stage, reached from the game's entry through direct
// calls (as loadingStep is); never in a check the page starts by itself.
enum class ePageMayRun { No, Yes };

// Decodes the whole image file in `data` (`size` bytes), already told to be
// of `format` and checked whole, into a new surface owned by the caller; null
// when the platform's decoder cannot. `extension` is what follows the name's
// last dot (TGA is known by it). Natively SDL_image decodes every format, as
// IMG_Load would, and `pageMayRun` changes nothing; the browser decodes PNG,
// GIF, JPEG, BMP, binary PGM and PPM, and TGA, into 32-bit RGBA, and with
// ePageMayRun::Yes decodes a large image in a worker (the same decoder, the
// same pixels) while the page runs, as it does between loading steps.
SDL_Surface* decodeImage(eImageFormat format, const uint8_t* data, size_t size,
                         const char* extension, ePageMayRun pageMayRun);

#endif
