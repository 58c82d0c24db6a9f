#ifndef JOGO_IMAGEFORMATS_H
#define JOGO_IMAGEFORMATS_H

// The image formats the game reads, how each is told apart and what is
// checked before it is decoded: one table for the native and the browser
// builds.

#include "imagedecode.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The first bytes of a format's files (zero bytes included).
struct Signature {
    const char* bytes;
    size_t size; // 0 ends a list
};

// One image format: its name, the first bytes its files begin with, and the
// walk its decoder needs first (null where the decoder looks at what it
// reads). No format's signature begins another's: the first bytes alone say
// which decoder SDL_image would hand a file to, and so which walk it needs.
struct ImageFormat {
    eImageFormat format;
    const char* name;
    Signature starts[7];
    bool (*isWhole)(const uint8_t* data, size_t size);
};

// What follows the name's last dot ("" when there is none).
std::string imageExtension(const std::string& file);

// A TGA has no signature: a name ending in ".tga", in any case, makes a file
// one, whatever it holds.
bool isTgaName(const std::string& extension);

// True when the file's first bytes (`size` of them, at most 16 are looked
// at) begin some format's file. A file that begins otherwise is not read any
// further: it could be gigabytes of something else.
bool mayBeAnImage(const uint8_t* head, size_t size);

// The format of the file named `file` whose bytes are `data`: the TGA name
// rule first, then the first bytes, in the order SDL_image asks; null when
// none matches.
const ImageFormat* identifyImage(const std::string& extension, const uint8_t* data, size_t size);

#endif
