#ifndef JOGO_RUNREPLAYER_H
#define JOGO_RUNREPLAYER_H

// Playing a recorded run back (jogo --replay): the replayer answers at the
// game's seams (the file reads, the column source, the clock) with what was
// recorded, and holds each frame's output against its records; no rule of
// the game knows it is there. The file's format: replayfile.h and
// docs/replays.md.

#include "replayfile.h"

#include "datafile.h"
#include "files.h"
#include "gameclock.h"
#include "gamerandom.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class Control;

// Plays a recorded run back. While one lives (one at a time) it is the game's
// clock, column source and file-read witness, answering what was recorded.
// A fault met while the stage loads (a file not the one recorded, fewer or
// more enemies) ends the program with one line on standard error naming the
// replay and what differs, and status 1, as a broken data file does.
class RunReplayer {
  public:
    explicit RunReplayer(const std::string& path);
    ~RunReplayer();
    RunReplayer(const RunReplayer&) = delete;
    RunReplayer& operator=(const RunReplayer&) = delete;

    // False, with fault() set, when the file cannot be opened.
    bool ok() const { return mFault.empty(); }

    // Reads the next frame: true with its tick and mask in frameTick() and
    // frameMask(); false at the end of the run (ended() says whether it ended
    // with Escape or was cut off) or at a fault (fault()).
    bool nextFrame();
    int frameTick() const { return mTick; }
    unsigned int frameMask() const { return mMask; }
    int beginTick() const { return mBegin; }

    // Holds the frame just played against its records: the game's `lines`
    // of it and where the ship is. False, with fault() saying the first
    // difference, when they differ.
    bool check(const std::vector<std::string>& lines, Control& control);

    bool ended() const { return mEnded; }
    long long frames() const { return mFrames; }
    long long lines() const { return mLines; }
    // "jogo: FILE:LINE: what", or empty.
    const std::string& fault() const { return mFault; }

    static RunReplayer* active();
    void fileRead(const std::string& path, const std::string* bytes);
    int tick();
    int column();

  private:
    bool read(ReplayRecord& record);
    bool failAt(int line, const std::string& what);
    [[noreturn]] void stop(int line, const std::string& what);
    // The file gave no record where the stage's loading needs one.
    [[noreturn]] void stopAtEnd();
    std::string frameName() const;

    std::string mPath;
    std::unique_ptr<PlainFile> mFile;
    std::unique_ptr<ReplayReader> mReader;
    bool mHavePending = false;
    bool mReaderDone = false;
    ReplayRecord mPending;
    std::set<std::string> mSeen; // names checked
    bool mBegun = false;
    int mBegin = 0;
    int mTick = 0;
    unsigned int mMask = 0;
    int mFrameLine = 0;
    long long mFrames = 0;
    long long mLines = 0;
    bool mEnded = false;
    std::string mFault;
    TickSource mOldClock = nullptr;
    ColumnSource mOldColumns = nullptr;
    FileReadWitness mOldWitness = nullptr;
};

#endif
