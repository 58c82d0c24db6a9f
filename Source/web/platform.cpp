// The browser build's side of the platform seam, and its process entry. Only
// emscripten builds this file (web/web.cmake); the game's code is the same
// library as the native game's.
#include "platform.h"

#include "gameclock.h"
#include "jogo.h"

#include <SDL.h>
#include <emscripten.h>

// Waits for the browser's next animation frame. Meanwhile the page paints the
// canvas and queues the keys; the frame loop itself stays an ordinary loop
// (the build unwinds and resumes it around this wait). The page hears of every
// frame, with the milliseconds the game worked on it since it last resumed
// (null for the first). The body goes through the preprocessor as tokens, so
// it has no `===`.
// clang-format off
EM_ASYNC_JS(void, waitForAnimationFrame, (), {
    var resumed = Module["gameResumedAt"];
    if (Module["onGameFrame"]) {
        Module["onGameFrame"](resumed ? performance.now() - resumed : null);
    }
    await new Promise(function(resolve) { requestAnimationFrame(resolve); });
    Module["gameResumedAt"] = performance.now();
});
// clang-format on

void yieldFrame() {
    waitForAnimationFrame();
}

// The browser's SDL keeps colour keys out of the pixel format, and no image of
// the game has one: its images come back as RGBA.
bool surfaceColorKey(const GenericSurface* /*s*/, uint32_t& /*key*/) {
    return false;
}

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
