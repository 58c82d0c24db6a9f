#ifndef JOGO_FUZZ_SUPPORT_H
#define JOGO_FUZZ_SUPPORT_H

// What every fuzz target shares: the game's fatal exit turned into an
// exception the target catches, quiet streams, and the small data/ folder
// (images and a valid enemy file) the fuzzed file can name.
//
// A target runs in the working directory it is started in and writes its
// data/ there: start it from an empty scratch directory (fuzz/run.sh does).

#include "ui.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Thrown by the targets' read watcher in place of the game's exit: the readers
// took their exit(1) path, which is the right answer for a broken file.
struct FatalExit {};

// Set up once per process: refuses to run outside a scratch directory, writes
// data/, silences the game's logging (JOGO_FUZZ_VERBOSE=1 keeps it) and opens
// the game's window on SDL's dummy video driver.
void fuzzSetUp();

// The window every target draws into (800x600, 32 bits, in memory).
UI& fuzzScreen();

// Writes `size` bytes to `path`.
void writeInput(const std::string& path, const uint8_t* data, size_t size);

// True when every file name the input could give stays inside the scratch
// directory: no token starts with '/' and none contains "..". Outside it the
// fuzzer would only find the machine's devices (reading /dev/zero as a data
// file never ends), not faults in the game.
bool namesStayInScratch(const uint8_t* data, size_t size);

// One text input of a target: skipped (-1) when it names files outside the
// scratch directory, otherwise written to `path` and handed to `play` with the
// random generator seeded alike every time. The game's exit(1) and a broken
// stage's exception (both a FatalExit here) are right answers for a broken
// file, not findings.
int fuzzTextFile(const uint8_t* data, size_t size, const char* path,
                 const std::function<void()>& play);

// Fixed frames the fuzzed ones are tested against, one per layout the loader
// gives: 32-bit RGBA, 24-bit RGB and 8-bit palette with a colour key.
const std::vector<SDL_Surface*>& referenceFrames();

// SDL_CollidePixel of `frame` at (x, y) against every reference frame placed
// so that they overlap the frame's corners, its last row and column, all of
// it, or just miss it; both argument orders, and the frame against itself.
void collideEverywhere(SDL_Surface* frame, int x, int y);

#endif
