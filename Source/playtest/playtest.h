#ifndef JOGO_PLAYTEST_H
#define JOGO_PLAYTEST_H

// The game's command line: jogo [--watch] [--start-at SECONDS], jogo
// --record FILE, jogo --replay FILE [--verify], or --help. Without an option
// it is the game as ever (SDL_main). With --watch or --start-at, the game
// plays the stage from the chosen time and, under --watch, starts it again
// whenever a file it uses changes on disk, after reading the whole stage
// with the checker's readers; a stage that no longer reads well gets the
// checker's lines on standard error and the game plays on with what it has.
// --record writes the run to FILE as it is played; --replay plays one back
// (replayrun.h).

#include "jogooptions.h"

#include <cstddef>
#include <iosfwd>
#include <string>

struct PlaytestOptions {
    bool watch = false;
    bool startAt = false; // --start-at given
    int startAtMs = 0;    // ms of stage time
    bool help = false;
    std::string record; // --record FILE
    std::string replay; // --replay FILE
    bool verify = false;
};

// Reads SECONDS: whole or decimal seconds with at most three decimals (the
// game counts milliseconds), from 0 to kLatestStartAt: "40", "12.5", "0.020".
// No sign, blank, exponent or bare dot. False, leaving `ms` alone, otherwise.
bool parseStartAt(const std::string& text, int& ms);

// Reads the options, as jogo's table has them (jogooptions.h). Arguments
// that are not options are left alone, as the game always has. Returns 0, or 2 with the fault and
// the usage line on `err`: a value missing or bad, --verify without --replay, or a recording or
// replay with another option (a replay plays from the start, on the stage as it is).
int readPlaytestOptions(int argc, char* argv[], PlaytestOptions& options, std::ostream& err);

// The longest caption the playtest gives the window, in bytes (a window
// manager shows far less), besides the "..." that says it was cut.
constexpr size_t kLongestCaption = 240;

// `text` as the window's caption can show it, whatever bytes the stage's
// names hold: valid UTF-8 without control characters (each byte that is not
// becomes `?`), cut at a character's end after kLongestCaption bytes.
std::string captionText(const std::string& text);

// The game's entry: options read, then the game (SDL_main) or the playtest.
// SDL's millisecond counter must already be running. Ends the process as
// the game does: 0 after Escape, 1 on a fault; 2 for a bad command line.
int playtestMain(int argc, char* argv[]);

#endif
