#ifndef JOGO_TEST_SDLFORMAT_H
#define JOGO_TEST_SDLFORMAT_H

#include "platform.h"

#include <optional>
#include <string>

// The format SDL_image's IMG_Load would decode `bytes`, named with
// `extension`, as: its own probes (IMG_isPNG, ...) in its own order, a ".tga"
// name first. Nothing when no probe accepts the file.
std::optional<eImageFormat> formatSdlImagePicks(const std::string& bytes,
                                                const std::string& extension);

#endif
