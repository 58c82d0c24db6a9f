// The game's process entry. SDL 1.2 has no main wrapper here, so start SDL
// with no subsystems ourselves: that sets its millisecond counter running
// before the controller takes its clock origin.
#include "playtest.h"

#include <SDL.h>

#include <cstdlib>

int main(int argc, char* argv[]) {
    // Without a display SDL would quietly fall back to drawing the game as
    // coloured letters in the terminal. Ask for a window unless the player
    // chose a driver: no display then means the screen's error and status 1.
    setenv("SDL_VIDEODRIVER", "x11", 0);
    SDL_Init(SDL_INIT_NOPARACHUTE);
    // Without options this is SDL_main, the game as it always was.
    return playtestMain(argc, argv);
}
