// The process on Linux (process.h, gamewindow.h): SDL 1.2 has no main wrapper here, and
// the launcher script, when there is one, has chosen the working folder.
#include "process.h"
#include "desktop/programfolder.h"
#include "gamewindow.h"

#include <SDL.h>

#include <cstdlib>
#include <iostream>
#include <sys/resource.h>

int startProcess(int argc, char* argv[], eStartSDL startSDL, const ProgramFolder& folder) {
    // Installed, the launcher has entered the folder and passes none on; in
    // a build tree the program does what the launcher would for the options
    // that need a folder, and says which arguments it does not use.
    if (const int status = enterNamedFolder(argc, argv, folder, std::cerr)) {
        return status;
    }
    // Without a display SDL would quietly fall back to drawing in the
    // terminal. Ask for a window unless the player chose a driver: no display
    // then means the screen's error and status 1.
    setenv("SDL_VIDEODRIVER", "x11", 0);
    if (startSDL == eStartSDL::Yes) {
        SDL_Init(SDL_INIT_NOPARACHUTE);
    }
    return 0;
}

uint32_t eventThreadFlag() {
    return SDL_INIT_EVENTTHREAD;
}

double peakMemoryMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}
