// The game's process entry. On Windows SDL.h renames this function SDL_main
// and the Windows entry (Source/platform/windows/entry.c), having started
// SDL, calls it; elsewhere the platform starts SDL with no subsystems here: either way
// SDL's millisecond counter runs before the controller takes its clock origin.
#include "jogooptions.h"
#include "playtest.h"
#include "process.h"

#include <SDL.h>

int main(int argc, char* argv[]) {
    if (const int status = startProcess(argc, argv, eStartSDL::Yes, jogoFolder())) {
        return status;
    }
    // Without options this is the game's own SDL_main, the game as it always was.
    return playtestMain(argc, argv);
}
