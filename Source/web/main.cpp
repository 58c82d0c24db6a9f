// The browser game's process entry. No SDL_Init here, unlike the native
// entry: the browser's clock is the screen's (platformTicks).
#include "main_jogo.h"

int main(int argc, char* argv[]) {
    return SDL_main(argc, argv);
}
