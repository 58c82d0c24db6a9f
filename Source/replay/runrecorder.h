#ifndef JOGO_RUNRECORDER_H
#define JOGO_RUNRECORDER_H

// Recording a run as it is played (jogo --record): the recorder listens at
// the game's seams (the file reads, the column source, the clock, the frame
// loop's frames) and writes what it hears; no rule of the game knows it is
// there. The file's format: replayfile.h and docs/replays.md.

#include "datafile.h"
#include "files.h"
#include "gameclock.h"
#include "gamerandom.h"

#include <set>
#include <string>
#include <vector>

class Control;

// Writes a run to a file as it is played. While one lives (one at a time)
// it is the game's clock, column source and file-read witness, each passing
// on what the source before it answers. Every record reaches the system as
// it is written: a run that ends by a signal or a crash is kept to its last
// whole frame.
class RunRecorder {
  public:
    // Creates `path` (emptied when it is there) and writes the first line.
    explicit RunRecorder(const std::string& path);
    ~RunRecorder();
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    // False, with the reason in failure(), when the file could not be made.
    bool ok() const { return mFile.isOpen(); }
    const std::string& failure() const { return mFailure; }

    // The stage is loaded and its clock started: writes where it started.
    void begun();
    // The frame is done: its tick and direction `mask`, the game's `lines`
    // of it and, when there are any, where the ship is.
    void frameDone(unsigned int mask, const std::vector<std::string>& lines, Control& control);
    // The run ended with Escape.
    void ended();

    long long frames() const { return mFrames; }

    // For the seams (free functions): the recorder that lives.
    static RunRecorder* active();
    void fileRead(const std::string& path, const std::string* bytes);
    int tick();
    int column();

  private:
    void write(const std::string& text);

    std::string mPath;
    WrittenFile mFile;
    std::string mFailure;
    bool mBroken = false;
    std::set<std::string> mSeen; // names recorded
    int mLastTick = 0;
    long long mFrames = 0;
    TickSource mOldClock = nullptr;
    ColumnSource mOldColumns = nullptr;
    FileReadWitness mOldWitness = nullptr;
};

#endif
