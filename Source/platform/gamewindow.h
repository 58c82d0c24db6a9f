#ifndef JOGO_GAMEWINDOW_H
#define JOGO_GAMEWINDOW_H

// The window and the signals around it. Sides: desktop/sdl.cpp with
// linux/process.cpp or windows/process.cpp; browser/platform.cpp (the page
// has its own title and icon, and no signals).

#include <SDL_video.h>

#include <cstdint>

// Names the window: its caption, the shorter name a task bar may show for it
// (the caption when `shortName` is null) and, when `icon` is not null, the
// picture a task bar shows for it. The icon must be given before the video
// mode is set; the names may change at any time. The browser's page has its
// own title and icon: there this does nothing.
void nameWindow(const char* caption, SDL_Surface* icon, const char* shortName = nullptr);

// SDL's video start turns SIGINT and SIGTERM into a quit request, which the
// game does not read. Call it after the window opens: natively the two
// signals get their default action back, so they end the process at once
// (status 130, 143 in a shell); the browser has no such signals.
void defaultQuitSignals();

// The flag that asks SDL 1.2 to gather events on a thread of its own, where
// it can (0 on Windows, whose SDL refuses the whole SDL_Init with it).
uint32_t eventThreadFlag();

#endif
