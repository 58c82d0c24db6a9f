#include "gameclock.h"

#include <SDL.h>

namespace {

int sdlTicks() {
    return static_cast<int>(SDL_GetTicks());
}

TickSource currentSource = sdlTicks;

} // namespace

int gameTick() {
    return currentSource();
}

void setTickSource(TickSource source) {
    currentSource = source != nullptr ? source : sdlTicks;
}
