#ifndef JOGO_PROGRAMFOLDER_H
#define JOGO_PROGRAMFOLDER_H

// Choosing the folder a program plays from, as the launcher script does
// where there is one (packaging/launcher.in): the one argument that is not an
// option names it, else the program's own folder; it must be a folder that
// holds every file the program needs. Where the system has no launcher
// script (Windows), the program does this itself before anything else, so a
// stage folder dropped on the game, or named in a shortcut, is played.

#include "platform.h"

#include <iosfwd>
#include <string>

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

#endif
