#ifndef JOGO_IMAGEFILE_H
#define JOGO_IMAGEFILE_H

// The game's one way of loading an image from a data file.

#include "wrappers.h"

#include <string>

// Loads the PNG image `file` (relative to the working directory) into a new
// surface owned by the caller; null when the file cannot be read, is not a
// PNG, is cut short (every chunk must be whole, up to IEND) or is otherwise
// broken. Whatever the file's name, no other format reaches SDL_image: its
// GIF and XPM decoders hang or crash on a file that ends early, and so does
// its PNG reader on a PNG that ends early. A grey PNG with a transparent grey
// level comes back as 32-bit RGBA, like an RGBA PNG (SDL_image gets its
// colours wrong).
GenericSurface* LoadImage(const std::string& file);

#endif
