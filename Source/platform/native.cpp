// The native side of the platform seam: a plain frame loop, SDL's own counter
// and SDL 1.2's own surface fields. Images: native_image.cpp.
#include "platform.h"

#include <SDL.h>

void yieldFrame() {}

int platformTicks() {
    return static_cast<int>(SDL_GetTicks());
}

bool surfaceColorKey(const SDL_Surface* s, uint32_t& key) {
    if ((s->flags & SDL_SRCCOLORKEY) == 0) {
        return false;
    }
    key = s->format->colorkey;
    return true;
}
