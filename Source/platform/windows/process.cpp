// The process on Windows (process.h, gamewindow.h). The program's own entry (entry.h)
// has taken the arguments as UTF-8, started SDL for the game and the demo
// (its millisecond counter runs) and sent their output where the player
// reads it before main runs; SDL draws in a window of its own, whatever the
// video driver. There is no launcher script: the program chooses its folder
// itself.
#include "process.h"
#include "desktop/programfolder.h"
#include "gamewindow.h"
#include "windows/wide.h"

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <iostream>

namespace {

// The folder the running program lies in.
std::string ownFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0) {
            return ".";
        }
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? "." : utf8Name(path.substr(0, slash));
}

} // namespace

int startProcess(int& argc, char* argv[], eStartSDL /*startSDL*/, const ProgramFolder& folder) {
    return enterProgramFolder(argc, argv, folder, ownFolder(), std::cerr);
}

uint32_t eventThreadFlag() {
    return 0; // Windows' SDL refuses SDL_Init with SDL_INIT_EVENTTHREAD
}

double peakMemoryMb() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}
