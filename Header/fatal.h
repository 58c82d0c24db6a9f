#ifndef JOGO_FATAL_H
#define JOGO_FATAL_H

#include <iosfwd>
#include <string>

// Writes `line` and an end of line to `stream`, flushes, and ends the program
// with status 1. Which stream gets the line is the caller's business: the
// frame table reports on standard output, the data readers on standard error.
// A read watcher, when one is installed, gets the line first and throws
// instead (readwatch.h); the game installs none.
[[noreturn]] void fatalError(std::ostream& stream, const std::string& line);

// What an exception that escapes the game's frames comes to, however the game
// was started (played, playtested, recorded or replayed): writes "uncaught
// exception" and an end of line to standard error, and gives the process's
// status for it, 1.
int uncaughtException();

#endif
