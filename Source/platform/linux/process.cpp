// The process on Linux (process.h, gamewindow.h): SDL 1.2 has no main wrapper here, and
// the launcher script, when there is one, has chosen the working folder.
#include "process.h"
#include "desktop/programfolder.h"
#include "files.h"
#include "gamewindow.h"

#include <SDL.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The folder the caller was in, as its shell says it ($PWD, links and all)
// when that is where the program runs, else as the system does.
std::string callerFolder() {
    const char* pwd = std::getenv("PWD");
    struct stat said {};
    struct stat here {};
    if (pwd != nullptr && pwd[0] == '/' && stat(pwd, &said) == 0 && stat(".", &here) == 0 &&
        said.st_dev == here.st_dev && said.st_ino == here.st_ino) {
        return pwd;
    }
    return workingFolder();
}

} // namespace

int startProcess(int& argc, char* argv[], eStartSDL startSDL, const ProgramFolder& folder) {
    // Installed, the launcher script (packaging/launcher.in) hands everything
    // over with the folder installed beside it, and the program chooses as
    // the launcher once did. In a build tree the program does what the
    // launcher would for the options that need a folder, and says which
    // arguments it does not use.
    if (const char* own = std::getenv(kOwnFolderVariable)) {
        const std::string ownFolder = own;
        unsetenv(kOwnFolderVariable); // nothing the game starts is launched so
        const int status = enterLaunchedFolder(argc, argv, folder, ownFolder, callerFolder(),
                                               std::cout, std::cerr);
        if (status == 0) {
            std::exit(0); // the help or the version, and nothing more
        }
        if (status != kLaunchedGoOn) {
            return status;
        }
    } else if (const int status = enterNamedFolder(argc, argv, folder, std::cerr)) {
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
