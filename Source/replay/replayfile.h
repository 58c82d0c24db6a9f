#ifndef JOGO_REPLAYFILE_H
#define JOGO_REPLAYFILE_H

// The replay file: a run of the game as text, one record a line, written as
// the run goes (docs/replays.md describes it for players and tools).
//
//   jogo-replay 1                 the first line: what the file is, and its version
//   file <sha256> <name>          a file the stage loaded, in the order first read
//   column <x>                    the column an enemy drew (200..599), in roster file order
//   begin <tick>                  the clock when the stage started (ms)
//   frame <tick> <mask>           one frame: the clock it read (ms), the direction mask (0..15)
//   log <text>                    a line the game printed in the frame above
//   ship <x> <y>                  where the ship was after that frame (whole pixels)
//   end <frames>                  the run ended with Escape after so many frames
//
// Files and columns come before `begin`, interleaved as the stage loaded
// them; frames after it, each followed by its lines, then its ship when it
// printed any. A file that stops after a whole frame without `end` holds a
// run cut off (by a signal or a crash): it is played as far as it goes.
//
// The reader takes any bytes: it holds one line at a time (memory does not
// grow with the file) and stops at the first fault with one line saying
// where and what.

#include <cstddef>
#include <functional>
#include <string>

constexpr const char* kReplayMagic = "jogo-replay";
constexpr int kReplayVersion = 1;
// No record is longer, its end of line aside: a file's name is at most 4096
// bytes, a line the game prints far less.
constexpr size_t kLongestReplayLine = 4400;

struct ReplayRecord {
    enum eKind { eFile, eColumn, eBegin, eFrame, eLog, eShip, eEnd };
    eKind kind = eEnd;
    int line = 0;          // where in the file, from 1
    std::string digest;    // file: 64 lowercase hexadecimal digits
    std::string text;      // file: its name; log: the line
    int tick = 0;          // begin, frame: ms of the game clock
    unsigned int mask = 0; // frame
    int column = 0;        // column
    int x = 0, y = 0;      // ship
    long long frames = 0;  // end
};

// The lines a recording writes, each with its end of line.
std::string replayHeaderLine();
std::string replayFileLine(const std::string& digest, const std::string& name);
std::string replayColumnLine(int column);
std::string replayBeginLine(int tick);
std::string replayFrameLine(int tick, unsigned int mask);
std::string replayLogLine(const std::string& text);
std::string replayShipLine(int x, int y);
std::string replayEndLine(long long frames);

// Whether the game can write `text` as a log record: no byte below a blank,
// no DEL, and short enough.
bool fitsReplayLog(const std::string& text);

class ReplayReader {
  public:
    // Hands over up to `size` more bytes of the file into `to`: the count,
    // 0 at its end, or -1 when reading fails.
    using ByteSource = std::function<long long(char* to, size_t size)>;

    explicit ReplayReader(ByteSource source);

    // The next record, checked on its own and against those before it (the
    // order above; a tick never going backwards; `end` counting the frames).
    // False at the end of the file, or at a fault: then fault() says what.
    // The first call reads the first line too.
    bool next(ReplayRecord& record);

    // Empty, or the first fault: "line 7: the tick goes backwards (1200 after 1300)".
    const std::string& fault() const { return mFault; }
    // True once `end` has been read.
    bool ended() const { return mEnded; }
    // Frames read so far.
    long long frames() const { return mFrames; }

  private:
    enum class eLine { Read, End, Fault };
    eLine readLine(std::string& line);
    bool fail(const std::string& what);
    bool parse(const std::string& line, ReplayRecord& record);
    bool follows(ReplayRecord& record);

    ByteSource mSource;
    std::string mBuffer;
    size_t mAt = 0;
    bool mSourceDone = false;
    int mLine = 0;
    std::string mFault;
    bool mHeaderRead = false;
    bool mBegun = false;
    bool mEnded = false;
    bool mInFrame = false;  // a frame read, its lines may follow
    bool mShipRead = false; // the frame's ship read: nothing of it may follow
    int mLastTick = 0;
    long long mFrames = 0;
};

#endif
