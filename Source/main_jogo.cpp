#include "main_jogo.h"
#include "fatal.h"
#include "gamerandom.h"
#include "jogo.h"

#include <cstdlib>

int SDL_main(int /*argc*/, char* /*argv*/[]) {
    seedRandColumns();
    Jogo j;
    try {
        j.run();
    } catch (...) {
        std::exit(uncaughtException());
    }
    // The game object is still alive: the process ends here, and SDL is shut
    // down by its exit handler.
    std::exit(0);
}
