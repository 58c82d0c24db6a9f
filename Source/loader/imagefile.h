#ifndef JOGO_IMAGEFILE_H
#define JOGO_IMAGEFILE_H

// The game's one way of loading an image from a data file.

#include "datafile.h"

#include <SDL_video.h>

#include <string>

// Loads the image `file` (relative to the working directory) into a new
// surface owned by the caller, or null when it cannot be loaded.
//
// Every format SDL_image reads is accepted, told apart by the file's first
// bytes (a TGA, which has no signature, by a name ending in ".tga"; the table
// is imageformats.h), and natively comes back exactly as SDL_image's IMG_Load
// gives it: same size, pixel layout, colour key and palette. One exception:
// a grey PNG with a transparent grey level comes back as 32-bit RGBA, like an
// RGBA PNG (SDL_image gets its colours wrong). The browser build decodes
// fewer formats, all as 32-bit RGBA (imagedecode.h, decodeImage).
//
// Unlike IMG_Load, a broken file never hangs or crashes the game: only a
// plain file is read (never a folder, a FIFO or a device), it is read whole
// before decoding, the decoder sees zeros past its end instead of stale
// bytes, the formats whose decoders take sizes on trust are walked first (a
// file whose structure is cut short or out of bounds is refused), and a
// surface whose pixels do not fit its rows is refused.
//
// While an ImageLoadSession lives, each distinct file (by its content and
// its name's extension) is decoded once: every later load of the same bytes
// gets its own copy of that decode, identical to a fresh one (size, format,
// flags, colour key, alpha, palette, pixels). A file that cannot be loaded is
// never kept, so it is refused again each time it is named.
SDL_Surface* LoadImage(const std::string& file);

// Whether a session is the game's own loading of a stage, which the player
// waits for (loadingProgress), or a check or reload that nobody watches.
enum class eLoadingShown { No, Yes };

// Decodes each distinct image once while it lives, and reads each unchanged
// data file once (a DataFileSession, datafile.h): a stage opens one while it
// loads. Sessions nest (the outermost one keeps the decodes); whatever they
// kept is freed when the outermost one ends, so nothing is held once loading
// is over. The outermost one also says whether loading is shown.
class ImageLoadSession {
  public:
    explicit ImageLoadSession(eLoadingShown shown = eLoadingShown::No);
    ~ImageLoadSession();
    ImageLoadSession(const ImageLoadSession&) = delete;
    ImageLoadSession& operator=(const ImageLoadSession&) = delete;

  private:
    DataFileSession mDataFiles; // each enemy reads its own file
};

// How far the stage's loading has come: `done` of `total` steps (the stage
// reader counts its enemy records). While the outermost ImageLoadSession was
// opened with eLoadingShown::Yes it goes to the platform (loadingStep): in
// the browser the page shows it and runs between steps. Otherwise, and
// natively always, it does nothing. Only the game's own loading may show it:
// in the browser the step returns to the page, which only a call path from
// the game's entry survives (a check the page starts by itself must not).
void loadingProgress(int done, int total);

// A new surface identical to `s` (size, format, flags, colour key, alpha,
// palette, pixels), owned by the caller; null when SDL cannot make one.
SDL_Surface* CopyImage(const SDL_Surface* s);

#endif
