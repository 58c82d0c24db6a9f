// The browser build's side of the platform seam. Only emscripten builds this
// file; the game's code is the same library as the native game's.
#include "platform.h"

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
bool surfaceColorKey(const SDL_Surface* /*s*/, uint32_t& /*key*/) {
    return false;
}
