#ifndef JOGO_PROGRAMFOLDER_H
#define JOGO_PROGRAMFOLDER_H

// Choosing the folder a program plays from, as the launcher script does
// where there is one (packaging/launcher.in): the one argument that is not an
// option names it, else the program's own folder; it must be a folder that
// holds every file the program needs. Where the system has no launcher
// script (Windows), the program does this itself before anything else, so a
// stage folder dropped on the game, or named in a shortcut, is played.

#include "process.h"

#include <iosfwd>
#include <string>
#include <vector>

// Enters the folder `argv` names (the first argument that is neither an
// option nor an option's value; after "--" every argument is a folder), or
// `ownFolder` when none does. 0 once there; 1 after one line on `err` for
// each fault, in the launcher's words ("jogo: no such folder: DIR", "jogo: not
// a folder: DIR", "jogo: not a stage folder, missing file: DIR/data/fase1.txt",
// "jogo: one folder at most, got 2 arguments"): nothing is entered then.
// Before it enters the folder, the value of each option of `folder.paths`
// ("--record FILE" or "--record=FILE") that names a file from the folder the
// program was started in becomes that file's full path in `argv`.
int enterProgramFolder(int argc, char* argv[], const ProgramFolder& folder,
                       const std::string& ownFolder, std::ostream& err);

// The arguments that name folders: those that are neither an option nor an
// option's value (after "--", every one).
std::vector<std::string> namedFolders(int argc, char* argv[], const ProgramFolder& folder);

// Where no launcher script has chosen the folder: when the command line
// names a folder and holds one of `folder.entering`, enters it as
// enterProgramFolder does (0, or 1 after its lines). Otherwise enters
// nothing and returns 0; then, when `folder.ignoredHint` is set and some
// arguments are neither an option the program reads nor their values, says
// so once on `err`: "jogo: ignored 'mystage': " and the hint. The arguments
// are quoted with their control bytes written out, each cut after 80 bytes,
// at most 4 of them.
int enterNamedFolder(int argc, char* argv[], const ProgramFolder& folder, std::ostream& err);

// Installed on Linux, the launcher script hands the whole command line over
// with the folder installed beside it (`ownFolder`), and the program reads it
// as the launcher once did: -h or --help prints the installed help on `out`
// ("Usage: jogo [--watch] ... [DIR]", folder.installedHelp, what DIR is),
// --version "jogo 0.1.0", both returning 0; an option not among
// `folder.flags` or `folder.valued` ("jogo: unknown option: -x (see jogo
// --help)") or a value missing ("jogo: --start-at needs a value (see jogo
// --help)") is one line on `err` and 1. Then it enters the folder as
// enterProgramFolder does, the file values named from `callerFolder`, and a
// missing file named as the launcher did ("DIR/" and the file, whatever DIR
// ends with). Once there, `argv` holds the options alone (no folder, no
// "--"), `argc` their count, and it returns kLaunchedGoOn.
constexpr int kLaunchedGoOn = -1;
int enterLaunchedFolder(int& argc, char* argv[], const ProgramFolder& folder,
                        const std::string& ownFolder, const std::string& callerFolder,
                        std::ostream& out, std::ostream& err);

#endif
