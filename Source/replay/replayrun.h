#ifndef JOGO_REPLAYRUN_H
#define JOGO_REPLAYRUN_H

// Recording a run of the game and playing it back (jogo --record, --replay,
// --replay --verify). A run is its inputs: the stage's files, the columns
// the enemies drew, and each frame's tick and direction mask. A recording
// listens at the game's seams (the file reads, the column source, the clock,
// the frame loop's steering) and a replay answers there with what was
// recorded; no rule of the game knows either is there: runrecorder.h and
// runreplayer.h, with what a frame puts out in frameoutput.h. These are the
// runs over them.
//
// The file's format: replayfile.h and docs/replays.md.

#include "frameoutput.h"
#include "runrecorder.h"
#include "runreplayer.h"

#include <string>

class Control;

// jogo --record FILE: the game as ever (the clock, the keys, the columns
// from the generator seeded with the time), its run written to FILE. The
// process's exit status: 0 after Escape, 1 on a fault.
// The game's last line says how many frames went to FILE, unless `quiet`
// (the browser's page records every run, and keeps the game's lines its own).
int recordGame(const std::string& path, bool quiet = false);

// Plays the recorded frames through `control` with no window and no waiting
// (the recorded ticks are the clock), the game's lines going to standard
// output as it prints them, each frame's checked against the recording;
// stops at the first difference, which `replay` then tells.
void verifyFrames(RunReplayer& replay, Control& control);

// jogo --replay FILE: the run played again in the window, frame by frame at
// its recorded times; Escape ends it. With `verify`, no window and no
// waiting: as fast as the logic goes. Either way the game prints its lines;
// the exit status is 0 when they are those recorded, 1 after a line on
// standard error with the first difference or the fault in the file.
int replayGame(const std::string& path, bool verify);

#endif
