// The browser game's process entry.
#include "gameclock.h"
#include "jogo.h"

#include <SDL.h>

namespace {

// The game's clock in the browser: SDL's counter once the screen is open, 0
// until then. The browser's SDL reads garbage before its first SDL_Init and
// restarts the counter at every SDL_Init, so the screen's is the one that
// counts: stage time runs from the moment the canvas opens, as natively it
// runs from the end of loading, and nothing jumps back.
int browserTicks() {
    return SDL_GetVideoSurface() != nullptr ? static_cast<int>(SDL_GetTicks()) : 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // No SDL_Init here, unlike the native entry (see browserTicks).
    setTickSource(browserTicks);
    return SDL_main(argc, argv);
}
