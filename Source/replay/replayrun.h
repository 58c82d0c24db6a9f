#ifndef JOGO_REPLAYRUN_H
#define JOGO_REPLAYRUN_H

// Recording a run of the game and playing it back (jogo --record, --replay,
// --replay --verify). A run is its inputs: the stage's files, the columns
// the enemies drew, and each frame's tick and direction mask. A recording
// listens at the game's seams (the file reads, the column source, the clock,
// the frame loop's steering) and a replay answers there with what was
// recorded; no rule of the game knows either is there.
//
// The file's format: replayfile.h and docs/replays.md.

#include "replayfile.h"

#include "datafile.h"
#include "files.h"
#include "gameclock.h"
#include "gamerandom.h"

#include <iosfwd>
#include <memory>
#include <set>
#include <streambuf>
#include <string>
#include <vector>

class Control;

// Copies everything written to a stream on to where it went before, and
// keeps the lines written meanwhile (the game's lines of a frame). The
// stream writes as before when it ends. A stream without a buffer, which
// drops what it is given, keeps dropping it.
class LineTap : public std::streambuf {
  public:
    explicit LineTap(std::ostream& stream);
    ~LineTap() override;
    LineTap(const LineTap&) = delete;
    LineTap& operator=(const LineTap&) = delete;

    // The whole lines written since the last call, without their ends.
    std::vector<std::string> take();

  protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

  private:
    void keep(char c);

    std::ostream& mStream;
    std::streambuf* mOut;
    std::string mLine;
    std::vector<std::string> mLines;
};

// Where the first ship is, in whole pixels, as the collision test sees it.
void shipPixel(Control& control, int& x, int& y);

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
    // The frame's direction mask, noted and handed back.
    unsigned int steer(unsigned int keysHeld);
    // The frame is done: its tick and mask, the game's `lines` of it and,
    // when there are any, where the ship is.
    void frameDone(const std::vector<std::string>& lines, Control& control);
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
    unsigned int mMask = 0;
    long long mFrames = 0;
    TickSource mOldClock = nullptr;
    ColumnSource mOldColumns = nullptr;
    FileReadWitness mOldWitness = nullptr;
};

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
