#ifndef JOGO_PROCESS_H
#define JOGO_PROCESS_H

// A program's process: its start, the folder it plays from, the memory it
// held. Sides: linux/process.cpp, windows/process.cpp (with windows/entry.h,
// the programs' own entry there); the browser's page starts the game itself.

#include <string>
#include <vector>

// The folder a program plays from, and the files it must hold there.
struct ProgramFolder {
    const char* program;                 // "jogo": its lines begin so
    const char* kind;                    // "stage": "not a stage folder, missing file: ..."
    std::vector<std::string> needs;      // "data/fase1.txt", ...
    std::vector<std::string> valued;     // options followed by a value: "--start-at"
    std::vector<std::string> paths = {}; // of those, the ones whose value names a file: "--record"
    // Where no launcher script chose the folder (a build tree on Linux): the
    // options with which the program enters a folder named beside them
    // itself ("--watch", "--start-at"), and, for the arguments it then does
    // not use, the words after "jogo: ignored ...: " that say how to play a
    // folder (null: nothing is said).
    std::vector<std::string> entering = {};
    const char* ignoredHint = nullptr;
};

// What a program's process entry does before anything else. On Linux: asks
// SDL for a window rather than the terminal's coloured letters unless the
// player chose a video driver and, with eStartSDL::Yes, starts SDL with no
// subsystems, which sets its millisecond counter running before the
// controller takes its clock origin; the launcher script (packaging/) has
// already chosen the working folder, and passes no folder on. Run without
// it (from a build tree), the program enters a folder named beside one of
// `folder.entering` as the launcher would (enterNamedFolder,
// desktop/programfolder.h), and says once which arguments it did not use. On
// Windows the program's own entry (windows/entry.h) has taken its arguments
// as UTF-8, chosen where its lines go and started SDL, and there is no
// launcher script: the program enters the
// folder named on its command line, or its own folder, as the launcher would
// (enterProgramFolder, desktop/programfolder.h). 0, or the status to exit with after
// the launcher's lines on standard error.
enum class eStartSDL { No, Yes };
int startProcess(int argc, char* argv[], eStartSDL startSDL, const ProgramFolder& folder);

// The most memory the process has held so far, in MiB: its peak resident set
// on Linux, its peak working set on Windows. For the benchmarks.
double peakMemoryMb();

#endif
