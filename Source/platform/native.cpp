// The native side of the platform seam: a plain frame loop and SDL 1.2's own
// surface fields.
#include "platform.h"

#include <SDL.h>

void yieldFrame() {}

bool surfaceColorKey(const SDL_Surface* s, uint32_t& key) {
    if ((s->flags & SDL_SRCCOLORKEY) == 0) {
        return false;
    }
    key = s->format->colorkey;
    return true;
}
