#include "jogo.h"
#include "main_jogo.h"

#include <cstdlib>
#include <ctime>
#include <iostream>

int SDL_main(int /*argc*/, char* /*argv*/[]) {
    // Before anything loads: each enemy draws its column as the stage is built.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    Jogo j;
    try {
        j.run();
    } catch (...) {
        std::cerr << "uncaught exception" << std::endl;
        std::exit(1);
    }
    // The game object is still alive: the process ends here, and SDL is shut
    // down by its exit handler.
    std::exit(0);
}
