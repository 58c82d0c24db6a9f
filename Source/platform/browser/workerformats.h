#ifndef JOGO_WORKERFORMATS_H
#define JOGO_WORKERFORMATS_H

// The formats the image decoder worker reads: those of a large background.
// The worker's stb_image is built with these readers alone, to keep its
// download small (its module includes this before stb_image.h, where the two
// STBI_ONLY_ names choose the readers); the game hands it nothing else and
// decodes any other format itself.

#include "imagedecode.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG

inline bool workerReads(eImageFormat format) {
    return format == eImageFormat::PNG || format == eImageFormat::JPEG;
}

#endif
