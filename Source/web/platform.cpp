// The browser build's side of the platform seam, and its process entry. Only
// emscripten builds this file (web/web.cmake); the game's code is the same
// library as the native game's.
#include "platform.h"
#include "jogo.h"

#include <emscripten.h>

// Waits for the browser's next animation frame. Meanwhile the page paints the
// canvas and queues the keys; the frame loop itself stays an ordinary loop
// (the build unwinds and resumes it around this wait).
// The page hears of every frame, with the milliseconds the game worked on it
// since it last resumed (null for the first).
EM_ASYNC_JS(void, waitForAnimationFrame, (), {
    if (Module["onGameFrame"]) {
        var resumed = Module["gameResumedAt"];
        Module["onGameFrame"](resumed == = undefined ? null : performance.now() - resumed);
    }
    await new Promise(function(resolve) { requestAnimationFrame(resolve); });
    Module["gameResumedAt"] = performance.now();
});

void yieldFrame() {
    waitForAnimationFrame();
}

// The browser's SDL keeps colour keys out of the pixel format, and no image of
// the game has one: its images come back as RGBA.
bool surfaceColorKey(const GenericSurface* /*s*/, uint32_t& /*key*/) {
    return false;
}

int main(int argc, char* argv[]) {
    // No SDL_Init here, unlike the native entry: the browser's SDL restarts its
    // millisecond counter on every SDL_Init, so starting it now would only make
    // it jump back when the screen opens. Until then it reads 0, which is the
    // controller's clock origin: stage time counts from the moment the canvas
    // opens, as it does natively once loading is done.
    return SDL_main(argc, argv);
}
