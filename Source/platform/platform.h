#ifndef JOGO_PLATFORM_H
#define JOGO_PLATFORM_H

// What differs between the native game and the browser build, in one place.
// The native implementation is Source/platform.cpp; the browser's, with its
// process entry, is Source/web/platform.cpp. Nothing else in the game knows
// which one it runs on.

#include <SDL_video.h>

#include <cstdint>

// Called by the frame loop after each frame. Natively it returns at once: the
// loop has no pacing. In the browser it hands control back to the page until
// its next animation frame, so the canvas shows the frame and keys arrive.
void yieldFrame();

// True, with the key in `key`, when SDL keeps a colour key for `s`. The
// browser's SDL keeps none where the game can read it: there it is false.
bool surfaceColorKey(const SDL_Surface* s, uint32_t& key);

#endif
