// The game's process entry. SDL 1.2 has no main wrapper here, so start SDL
// with no subsystems ourselves: that sets its millisecond counter running
// before the controller takes its clock origin.
#include "jogo.h"

#include <SDL.h>

int main(int argc, char* argv[]) {
    SDL_Init(SDL_INIT_NOPARACHUTE);
    return SDL_main(argc, argv);
}
