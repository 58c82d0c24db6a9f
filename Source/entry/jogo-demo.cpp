// The collision demo's process entry.
#include "sprite.h"

#include <cstdlib>

int main(int argc, char* argv[]) {
    // A window, not coloured letters in the terminal, unless asked otherwise.
    setenv("SDL_VIDEODRIVER", "x11", 0);
    return xmain(argc, argv);
}
