#ifndef JOGO_REPLAYRUN_H
#define JOGO_REPLAYRUN_H

// Recording a run of the game and playing it back (jogo --record, --replay,
// --replay --verify). A run is its inputs: the stage's files, the columns
// the enemies drew, and each frame's tick and direction mask. A recording
// listens at the game's seams (the file reads, the column source, the clock,
// the frame loop's input) and a replay answers there with what was
// recorded; no rule of the game knows either is there: runrecorder.h and
// runreplayer.h, with what a frame puts out in frameoutput.h. These are the
// runs over them.
//
// The file's format: replayfile.h and docs/replays.md.

#include "frameoutput.h"
#include "runrecorder.h"
#include "runreplayer.h"

#include "jogo.h"

#include <memory>
#include <string>

class Control;

// A recording's frames as the frame loop's input: each frame's recorded mask
// (the keys held count for nothing), due when its recorded tick says, after
// the first frame's.
class ReplayedFrames final : public FrameInput {
  public:
    explicit ReplayedFrames(RunReplayer& replay) : mReplay(replay) {}
    bool nextFrame() override;
    int frameDueMs() const override;
    unsigned int frameMask(unsigned int keysHeld) override;

  private:
    RunReplayer& mReplay;
    bool mFirst = true;
    int mFirstTick = 0;
};

// Runs `jogo`'s frames from `input` and writes each (its tick and mask, its
// lines and the ship) to `recorder`, until Escape or the input's end. The
// lines count from here: the stage's loading printed none of a frame's.
eRunEnd recordFrames(RunRecorder& recorder, Jogo& jogo, FrameInput& input);

// jogo --record FILE: the game as ever (the clock, the keys, the columns
// from the generator seeded with the time), its run written to FILE. The
// process's exit status: 0 after Escape, 1 on a fault.
// The game's last line says how many frames went to FILE, unless `quiet`
// (the browser's page records every run, and keeps the game's lines its own).
int recordGame(const std::string& path, bool quiet = false);

// Plays the recorded frames through `control` in the game's frame loop with no
// window and no waiting (the recorded ticks are the clock), the game's lines
// going to standard output as it prints them, each frame's checked against
// the recording; stops at the first difference, which `replay` then tells.
void verifyFrames(RunReplayer& replay, std::unique_ptr<Control> control);

// jogo --replay FILE: the run played again in the window, frame by frame at
// its recorded times; Escape ends it. With `verify`, no window and no
// waiting: as fast as the logic goes. Either way the game prints its lines;
// the exit status is 0 when they are those recorded, 1 after a line on
// standard error with the first difference or the fault in the file.
int replayGame(const std::string& path, bool verify);

#endif
