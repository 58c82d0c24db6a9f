#include "main_jogo.h"
#include "gamerandom.h"
#include "jogo.h"

#include <cstdlib>

int SDL_main(int /*argc*/, char* /*argv*/[]) {
    seedRandColumns();
    Jogo j; // built outside the handler, which guards the frames alone
    // The game object is still alive at either exit: the process ends here,
    // and SDL is shut down by its exit handler.
    std::exit(guardFrames([&j] { j.run(); }));
}
