// The browser build's side of the platform seam. Only emscripten builds this
// file; the game's code is the same library as the native game's.
#include "browser/workerformats.h"
#include "frameloop.h"
#include "gamewindow.h"
#include "imagedecode.h"
#include "surfaces.h"

#include <SDL.h>
#include <SDL_image.h>
#include <emscripten.h>
#include <stb_image.h>

#include <climits>
#include <cstddef>

// The page hears of every frame the game drew, with the milliseconds the game
// worked on it since it last resumed (null for the first). The bodies go
// through the preprocessor as tokens, so they have no `===`.
// clang-format off
EM_JS(void, tellPageOfFrame, (), {
    var resumed = Module["gameResumedAt"];
    if (Module["onGameFrame"]) {
        Module["onGameFrame"](resumed ? performance.now() - resumed : null);
    }
});

// Waits for the browser's next animation frame, and while the page is hidden
// for it to show again (a hidden page may still get animation frames). The
// page paints the canvas and queues the keys meanwhile; the frame loop itself
// stays an ordinary loop (the build unwinds and resumes it around this wait).
EM_ASYNC_JS(void, waitForPageToPaint, (), {
    await new Promise(function(resolve) { requestAnimationFrame(resolve); });
    while (document.visibilityState == "hidden") {
        await new Promise(function(resolve) {
            document.addEventListener("visibilitychange", resolve, { once: true });
        });
    }
    Module["gameResumedAt"] = performance.now();
});

// Milliseconds the page has spent hidden since the game first asked, counted
// from the page's visibilitychange events.
EM_JS(double, pageHiddenMs, (), {
    var seen = Module["pageHidden"];
    if (!seen) {
        seen = Module["pageHidden"] = { total: 0, since: null };
        var note = function() {
            var now = performance.now();
            if (document.visibilityState == "hidden") {
                if (seen.since == null) {
                    seen.since = now;
                }
            } else if (seen.since != null) {
                seen.total += now - seen.since;
                seen.since = null;
            }
        };
        document.addEventListener("visibilitychange", note);
        note();
    }
    return seen.total + (seen.since == null ? 0 : performance.now() - seen.since);
});

// The game's clock as a test drives it (Module.gameClock, a function giving
// milliseconds, which only a test sets, to step the game by its own frames
// whatever the machine's speed); -1 when there is none.
EM_JS(int, clockFromPage, (), {
    var clock = Module["gameClock"];
    return clock ? clock() | 0 : -1;
});
// clang-format on

void yieldFrame() {
    tellPageOfFrame();
    waitForPageToPaint();
}

void pauseFrameLoop(int /*ms*/) {
    waitForPageToPaint();
}

// The page's side of a loading step: it shows `done` of `total`. True when
// the page holds the game at each step (Module.holdLoadingStep, which only a
// test sets, to look at the page in every step whatever the machine's speed):
// then the page runs before the game goes on, however short the work was.
// clang-format off
EM_JS(int, showLoadingProgress, (int done, int total), {
    if (Module["onLoadingProgress"]) {
        Module["onLoadingProgress"](done, total);
    }
    return Module["holdLoadingStep"] ? 1 : 0;
});
// clang-format on

// Lets the page run its pending work and comes back (library_images.js).
extern "C" void letPageRun();

namespace {

// How long the game works on loading before the page runs again (ms): well
// under a frame at 60 Hz, so the page answers as if nothing were loading.
constexpr double kLoadingSliceMs = 10.0;

double pageRanAt = 0.0;

} // namespace

void loadingStep(int done, int total) {
    const bool held = showLoadingProgress(done, total) != 0;
    if (held || emscripten_get_now() - pageRanAt >= kLoadingSliceMs) {
        letPageRun();
        pageRanAt = emscripten_get_now();
    }
}

// The page's side of the stage's end.
// clang-format off
EM_JS(void, tellPageStageEnded, (), {
    if (Module["onStageEnded"]) {
        Module["onStageEnded"]();
    }
});
// clang-format on

void stageEndReached() {
    tellPageStageEnded();
}

// The page's side of a collision.
// clang-format off
EM_JS(void, tellPageShipLost, (), {
    if (Module["onShipLost"]) {
        Module["onShipLost"]();
    }
});
// clang-format on

void shipLost() {
    tellPageShipLost();
}

// library_images.js: frees the pictures made ahead that the game never took.
extern "C" void jogoForgetMadeAhead();

void loadingEnded() {
    jogoForgetMadeAhead();
}

// The canvas of an image is never larger than a phone's browser draws
// (library_images.js holds a larger one as its memory alone). Told once, as
// the module starts, before anything is decoded or checked.
// clang-format off
EM_JS(void, tellLargestCanvas, (double pixels), {
    Module["largestCanvas"] = pixels;
});
// clang-format on

namespace {
[[maybe_unused]] const bool largestCanvasTold =
    (tellLargestCanvas(static_cast<double>(kPhoneCanvasPixels)), true);
} // namespace

// The page names the game itself (web/index.html).
void nameWindow(const char* /*caption*/, SDL_Surface* /*icon*/, const char* /*shortName*/) {}

// A page has no SIGINT or SIGTERM.
void defaultQuitSignals() {}

// The browser's SDL keeps colour keys out of the pixel format, and no image of
// the game has one: its images come back as RGBA.
bool surfaceColorKey(const SDL_Surface* /*s*/, uint32_t& /*key*/) {
    return false;
}

uint8_t surfaceAlpha(const SDL_Surface* /*s*/) {
    return SDL_ALPHA_OPAQUE;
}

// Its images come in with no flags, and SDL_SetAlpha sets none.
bool surfaceBlends(const SDL_Surface* /*s*/) {
    return false;
}

void copyKeyAndAlpha(const SDL_Surface* /*from*/, SDL_Surface* /*to*/) {}

// library_images.js: a copy of the surface and its pixels that draws from the
// canvas of `from`.
extern "C" SDL_Surface* copySurface(const SDL_Surface* from);

// The browser's SDL gives every surface its memory at once, in the 32-bit
// RGBA format of a decode; a copy needs no canvas of its own.
SDL_Surface* newSurfaceWithPixels(const SDL_Surface* from) {
    return copySurface(from);
}

// The game's clock in the browser: SDL's counter once the screen is open, 0
// until then, less the time the page has been hidden since (the frame loop
// waits then, so a stage resumes where it was rather than releasing at once
// every enemy due meanwhile). The browser's SDL reads garbage before its
// first SDL_Init and restarts the counter at every SDL_Init, so the screen's
// is the one that counts: stage time runs from the moment the canvas opens,
// as natively it runs from the end of loading, and nothing jumps back.
int platformTicks() {
    static double hiddenAtOpen = -1.0;
    static int last = 0;
    if (SDL_GetVideoSurface() == nullptr) {
        return 0;
    }
    // Asked once, as the screen opens: a test sets its clock before the game
    // starts, and a player's frames then make no call to the page for it.
    static const bool testDrivesClock = clockFromPage() >= 0;
    if (testDrivesClock) {
        return clockFromPage();
    }
    const double hidden = pageHiddenMs();
    if (hiddenAtOpen < 0.0) {
        hiddenAtOpen = hidden;
    }
    // SDL counts on the wall clock, the hidden time on the page's: never
    // let their rounding take the game back a millisecond.
    const int now = static_cast<int>(static_cast<double>(SDL_GetTicks()) - (hidden - hiddenAtOpen));
    last = now > last ? now : last;
    return last;
}

// Decodes `data` in the page's image decoder worker (library_images.js) while
// the page runs, and paints it into its surface's canvas a strip at a time;
// null when there is no worker or it could not decode the file. Meanwhile the
// stage's PNG pictures of at most `most` pixels, which the game decodes here,
// are made into surfaces ahead, for the game to take as it asks for them. The
// build unwinds and resumes the game around the wait (as for yieldFrame).
extern "C" SDL_Surface* decodeInWorker(const uint8_t* data, int size, int most);

namespace {

// Above this many pixels an image decodes in the worker when the page may
// run. The shipped sprites are 64 x 64 at most: decoded here in under a
// millisecond, where the worker's round trip (the file copied to it, its
// answer queued behind the page's work, the pixels copied back) would cost
// more than it saves. At the pace measured for the shipped background (800 x
// 3600: 0.4 to 1.5 s of decoding and painting on a loaded machine), a 256 x
// 256 image takes 10 to 35 ms here, below the 50 ms the browser counts as a
// long task.
constexpr long long kLargestDecodedHere = 256LL * 256;

bool isLarge(const uint8_t* data, size_t size) {
    int width = 0;
    int height = 0;
    int components = 0;
    return size <= INT_MAX &&
           stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &components) &&
           static_cast<long long>(width) * height > kLargestDecodedHere;
}

} // namespace

// The browser's SDL_image is a layer of emscripten's with one decoder,
// stb_image (our IMG_Load_RW in library_images.js): it reads the formats
// that both it and SDL_image read (browserDecodes), into 32-bit RGBA with
// colour keys as alpha 0; not those only one of them reads. A large image
// the game loads while the page may run goes to the worker, which runs the
// same stb_image; when it cannot, it is decoded here, so a broken file fails
// here as it always has.
bool decodesEveryFormat() {
    return false;
}

SDL_Surface* decodeImage(eImageFormat format, const uint8_t* data, size_t size,
                         const char* /*extension*/, ePageMayRun pageMayRun) {
    if (!browserDecodes(format, data, size)) {
        return nullptr;
    }
    if (pageMayRun == ePageMayRun::Yes && workerReads(format) && isLarge(data, size)) {
        if (SDL_Surface* image = decodeInWorker(data, static_cast<int>(size),
                                                static_cast<int>(kLargestDecodedHere))) {
            return image;
        }
    }
    // No null test on the handle: in the browser 0 is a valid one. The
    // decoder frees it (freesrc 1).
    return IMG_Load_RW(SDL_RWFromConstMem(data, static_cast<int>(size)), 1);
}
