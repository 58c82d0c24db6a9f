// The collision demo's process entry (on Windows, the function the Windows
// entry calls, Source/platform/windows/entry.c: SDL.h renames it SDL_main).
#include "gamedefs.h"
#include "process.h"
#include "sprite.h"

#include <SDL.h>

int main(int argc, char* argv[]) {
    const ProgramFolder demo{"jogo-demo", "demo", {kDemoSpriteFile, kDemoTouchFile}, {}, {}};
    if (const int status = startProcess(argc, argv, eStartSDL::No, demo)) {
        return status;
    }
    return xmain(argc, argv);
}
