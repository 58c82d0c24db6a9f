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
    // Installed, where the program reads the whole command line itself
    // (enterLaunchedFolder, desktop/programfolder.h): its options that take
    // no value ("--watch"), its synopsis for "Usage: jogo ... [DIR]", and the
    // text of its --help before the lines about DIR.
    std::vector<std::string> flags = {};
    std::string synopsis = {};
    std::string installedHelp = {};
};

// What a program's process entry does before anything else. On Linux: asks
// SDL for a window rather than the terminal's coloured letters unless the
// player chose a video driver and, with eStartSDL::Yes, starts SDL with no
// subsystems, which sets its millisecond counter running before the
// controller takes its clock origin. Started by the launcher script
// (packaging/launcher.in), which sets kOwnFolderVariable to the folder
// installed beside it, the program reads its command line and chooses its
// folder as the launcher once did (enterLaunchedFolder,
// desktop/programfolder.h): `argc` and `argv` then hold the options alone,
// and --help or --version ends the process there, with status 0.
// Run without it (from a build tree), the program enters a folder named beside one of
// `folder.entering` as the launcher would (enterNamedFolder,
// desktop/programfolder.h), and says once which arguments it did not use. On
// Windows the program's own entry (windows/entry.h) has taken its arguments
// as UTF-8, chosen where its lines go and started SDL, and there is no
// launcher script: the program enters the
// folder named on its command line, or its own folder, as the launcher would
// (enterProgramFolder, desktop/programfolder.h). 0, or the status to exit with after
// the launcher's lines on standard error.
enum class eStartSDL { No, Yes };
int startProcess(int& argc, char* argv[], eStartSDL startSDL, const ProgramFolder& folder);

// Where the launcher script names the folder installed beside it.
constexpr const char* kOwnFolderVariable = "JOGO_OWN_FOLDER";

// The most memory the process has held so far, in MiB: its peak resident set
// on Linux, its peak working set on Windows. For the benchmarks.
double peakMemoryMb();

#endif
