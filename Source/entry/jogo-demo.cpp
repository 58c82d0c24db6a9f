// The collision demo's process entry (on Windows, the function the Windows
// entry calls, Source/platform/windows/entry.c: SDL.h renames it SDL_main).
#include "gamedefs.h"
#include "options.h"
#include "process.h"
#include "sprite.h"

#include <SDL.h>

int main(int argc, char* argv[]) {
    // No options of its own: installed, only --help and --version.
    static const OptionTable options{
        "jogo-demo",
        {},
        "",
        "",
        "Runs jogo's collision demo: three images bounce about the window.\n"
        "Any key ends it.\n"};
    const ProgramFolder demo = programFolderOf(options, "demo", {kDemoSpriteFile, kDemoTouchFile});
    if (const int status = startProcess(argc, argv, eStartSDL::No, demo)) {
        return status;
    }
    return xmain(argc, argv);
}
