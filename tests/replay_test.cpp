/*
 * Checks that a run of the game can be recorded to a text file, read back and replayed with the
 * same result, and that the options asking for this are understood. The reader's tests feed
 * ReplayReader plain text and compare the kinds of records and the fault line. The run tests play
 * a small scripted game under a fake clock with fixed enemy columns, then verify the file, or a
 * changed copy, in a child process. A recording needs its calls in order: the recorder, the game,
 * begun, the frames, ended. Clock and column source are shared by the whole process, so each
 * recording puts the column source back.
 */
#include "child.h"
#include "control.h"
#include "gamedata.h"
#include "gamelines.h"
#include "playtest.h"
#include "replayfile.h"
#include "replayrun.h"
#include "scratch.h"
#include "sha256.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// --- The file's reader, on bytes alone -------------------------------------

// A reader over `text`, handed out a few bytes at a time (lines cross the
// reads as they would a file's).
struct TextSource {
    std::string text;
    size_t at = 0;
    // Returns 0 once the text is used up, which the reader takes as the end of the file. At 7
    // bytes a read, the 14 of the first line take two calls.
    long long operator()(char* to, size_t size) {
        const size_t n = std::min<size_t>({size, 7, text.size() - at});
        text.copy(to, n, at);
        at += n;
        return static_cast<long long>(n);
    }
};

// Reads every record of `text`: the kinds read, and the fault.
std::pair<std::string, std::string> readAll(const std::string& text) {
    // Shared, so that a copy of the lambda goes on from the same place in the text.
    auto source = std::make_shared<TextSource>(TextSource{text});
    ReplayReader reader([source](char* to, size_t size) { return (*source)(to, size); });
    ReplayRecord r;
    std::string kinds;
    // next is false at the end and at a fault alike; fault() tells them apart, being empty for a
    // good file.
    while (reader.next(r)) {
        // One letter per record, picked by the number of its kind. File and frame both show as f,
        // but the b between them tells them apart: a file is accepted before the begin record, a
        // frame after it.
        kinds += "fcbflse"[r.kind];
    }
    return {kinds, reader.fault()};
}

const std::string kHead = "jogo-replay 1\n";
// The reader checks the form of a digest, 64 lowercase hexadecimal digits, and not whether it fits
// the file, so one repeated letter will do.
const std::string kDigest = std::string(64, 'a');

// Uses the edges of what is allowed: columns 200 and 599, a negative tick and ship position, all
// four direction bits in 15, and tick 10 twice, since a tick may repeat but not fall. The end's 3
// is the number of frame records.
TEST(ReplayReader, TakesTheRecordsInTheirOrder) {
    const auto [kinds, fault] = readAll(kHead + "file " + kDigest + " data/fase1.txt\n" +
                                        "column 200\ncolumn 599\nbegin -5\nframe -5 0\n" +
                                        "frame 10 15\nlog Control:: NPC/PC collision\n" +
                                        "ship -3 560\nframe 10 3\nend 3\n");
    EXPECT_EQ(fault, "");
    EXPECT_EQ(kinds, "fccbfflsfe");
}

// The carriage return must go before the fields are read; left on, it would be part of the mask in
// frame 1 2.
TEST(ReplayReader, LinesEndedTheWindowsWayReadAlike) {
    const auto [kinds, fault] = readAll("jogo-replay 1\r\nbegin 0\r\nframe 1 2\r\nend 1\r\n");
    EXPECT_EQ(fault, "");
    EXPECT_EQ(kinds, "bfe");
}

// The end record may be absent as long as begin was read and the last line has its newline.
TEST(ReplayReader, ARunCutOffAfterAWholeFrameIsNoFault) {
    const auto [kinds, fault] = readAll(kHead + "begin 0\nframe 1 0\nframe 2 0\n");
    EXPECT_EQ(fault, "");
    EXPECT_EQ(kinds, "bff");
}

TEST(ReplayReader, AnyOtherBytesGetOneLineSayingWhereAndWhat) {
    const std::string run = kHead + "begin 100\n";
    // Several values sit just past a limit: mask 16 after 15, columns 199 and 600 around 200 to
    // 599, tick 2147483648 one above the largest signed 32-bit number. The text with a zero byte
    // is given its length, 11, because it would otherwise end at that byte; the message shows the
    // byte as a question mark.
    const struct {
        const char* name;
        std::string text;
        std::string fault;
    } cases[] = {
        {"empty", "", "line 1: not a jogo replay (it begins with jogo-replay 1)"},
        {"another file", "\x89PNG\r\n\x1a\n",
         "line 1: not a jogo replay (it begins with jogo-replay 1)"},
        {"a later version", "jogo-replay 2\nbegin 0\n",
         "line 1: a replay of version '2', which this jogo does not play (it plays version 1)"},
        {"a version that is no number", "jogo-replay x\n",
         "line 1: a replay of version 'x', which this jogo does not play (it plays version 1)"},
        {"cut short within the first line", "jogo-rep",
         "line 1: cut short: the file ends within this line"},
        {"cut short within a frame", run + "frame 116 1",
         "line 3: cut short: the file ends within this line"},
        {"cut short before the run began", kHead + "column 300\n",
         "line 3: cut short: the run had not begun (no begin record)"},
        {"the tick goes backwards", run + "frame 116 0\nframe 115 0\n",
         "line 4: the tick goes backwards (115 after 116)"},
        {"a frame before its start", run + "frame 99 0\n",
         "line 3: the tick goes backwards (99 after 100)"},
        {"a mask with unknown bits", run + "frame 116 16\n",
         "line 3: a direction mask has the bits 1, 2, 4 and 8 only, not '16'"},
        {"a mask with a sign", run + "frame 116 -1\n",
         "line 3: a direction mask has the bits 1, 2, 4 and 8 only, not '-1'"},
        {"a tick past 32 bits", run + "frame 2147483648 0\n",
         "line 3: a frame is its tick and its direction mask, not '2147483648 0'"},
        {"a frame with a third field", run + "frame 116 0 0\n",
         "line 3: a frame is its tick and its direction mask, not '116 0 0'"},
        {"two blanks", run + "frame  116 0\n",
         "line 3: a frame is its tick and its direction mask, not ' 116 0'"},
        {"a column left of the range", kHead + "column 199\n",
         "line 2: a column is a whole number from 200 to 599, not '199'"},
        {"a column right of the range", kHead + "column 600\n",
         "line 2: a column is a whole number from 200 to 599, not '600'"},
        {"a short digest", kHead + "file abc data/fase1.txt\n",
         "line 2: a file's digest is 64 lowercase hexadecimal digits, not 'abc'"},
        {"a digest in capitals", kHead + "file " + std::string(64, 'A') + " data/fase1.txt\n",
         "line 2: a file's digest is 64 lowercase hexadecimal digits, not "
         "'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA...'"},
        {"a file without a name", kHead + "file " + kDigest + "\n",
         "line 2: a file record needs a name of printable characters"},
        {"a file after the start", run + "file " + kDigest + " data/x.png\n",
         "line 3: a file record after the run began"},
        {"a column after the start", run + "column 300\n",
         "line 3: a column record after the run began"},
        {"two starts", run + "begin 100\n", "line 3: a second begin record"},
        {"a frame before the start", kHead + "frame 1 0\n",
         "line 2: a frame before the begin record"},
        {"a log before any frame", run + "log Contro:: init ok\n",
         "line 3: a log record that follows no frame"},
        {"a log after the frame's ship", run + "frame 116 0\nship 1 2\nlog x\n",
         "line 5: a log record that follows no frame (the frame's ship came already)"},
        {"a control byte in a log", run + "frame 116 0\nlog a\tb\n",
         "line 4: a log record holds a line of printable characters"},
        {"a ship of one number", run + "frame 116 0\nship 1\n",
         "line 4: a ship record is two whole numbers of pixels, not '1'"},
        {"an end that miscounts", run + "frame 116 0\nend 2\n",
         "line 4: the end counts 2 frames, the file holds 1"},
        {"an end before the start", kHead + "end 0\n",
         "line 2: an end record before the begin record"},
        {"something after the end", run + "end 0\nframe 117 0\n",
         "line 4: something follows the end: 'frame 117 0'"},
        {"an unknown record", run + "jump 3\n", "line 3: no such record: 'jump'"},
        {"a zero byte", run + std::string("frame 1\0 0\n", 11),
         "line 3: a frame is its tick and its direction mask, not '1? 0'"},
        {"a line too long", run + "log " + std::string(5000, 'x') + "\n",
         "line 3: longer than 4400 bytes"},
        {"a line too long without its end", run + std::string(9000, 'x'),
         "line 3: longer than 4400 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readAll(c.text).second, c.fault);
    }
}

// Memory stays bounded whatever the file: a line that never ends is refused
// once it is longer than any record, and a run of millions of frames is read
// one line at a time.
TEST(ReplayReader, HoldsOneLineAtATime) {
    long long handed = 0;
    // This source has no end and no newline. A reader that checked a line's length only after
    // finding its end would never return from next.
    ReplayReader endless([&handed](char* to, size_t size) {
        std::fill(to, to + size, 'x');
        handed += static_cast<long long>(size);
        return static_cast<long long>(size);
    });
    ReplayRecord r;
    EXPECT_FALSE(endless.next(r));
    EXPECT_EQ(endless.fault(), "line 1: longer than 4400 bytes");
    // The limit is 131072 bytes: the reader may fetch more than the 4400 a line can have, but it
    // has to stop.
    EXPECT_LE(handed, 2 * 64 * 1024) << "it stopped asking for more";

    const long long frames = 2000000;
    long long made = -2; // the first line and the start
    std::string pending;
    ReplayReader many([&](char* to, size_t size) {
        // Makes lines only until one read can be filled, so the source stays small too. At -2 it
        // gives the first line, at -1 the start, then ticks 0 to 1999999, the 2000000 frames
        // counted below.
        while (pending.size() < size && made < frames) {
            pending += made == -2   ? kHead
                       : made == -1 ? "begin 0\n"
                                    : replayFrameLine(static_cast<int>(made), 5);
            ++made;
        }
        const size_t n = std::min(size, pending.size());
        pending.copy(to, n);
        pending.erase(0, n);
        return static_cast<long long>(n);
    });
    while (many.next(r)) {
    }
    EXPECT_EQ(many.fault(), "");
    EXPECT_EQ(many.frames(), frames);
}

TEST(Sha256, KnownDigests) {
    // The million letters fill exactly 15625 blocks of 64 bytes, so the padding gets a block of
    // its own; the empty text is padding alone.
    const struct {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the last block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 10));
        EXPECT_EQ(sha256Hex(c.text), c.digest);
    }
}

// --- Runs, recorded and played back headless -------------------------------

// The columns a scripted run's enemies draw, in turn.
std::vector<int> columns;
// Kept outside the function because the column source is a plain function, which carries no state
// of its own. recordScripted resets it for each run.
size_t nextColumn = 0;
int scriptedColumn() {
    // Starts over when the list runs out: with 390 and 200, a third enemy would get 390 again. The
    // list must not be empty, as a remainder by 0 is undefined.
    return columns[nextColumn++ % columns.size()];
}

// The clock's time in milliseconds and the direction bits, out of 1, 2, 4 and 8, that hold for one
// frame.
struct Frame {
    int tick;
    unsigned int mask;
};

// A script's frames as the frame loop's input: each sets the clock to its
// tick and steers with its mask.
class ScriptedFrames final : public FrameInput {
  public:
    // Keeps a reference, so the vector must outlive this object.
    explicit ScriptedFrames(const std::vector<Frame>& frames) : mFrames(frames) {}
    // Moves the clock before the frame is played, so the game sees that frame's tick. Once the
    // script is used up it returns false, and recordFrames ends with InputEnded.
    bool nextFrame() override {
        if (mNext == mFrames.size()) {
            return false;
        }
        FakeClock::now = mFrames[mNext++].tick;
        return true;
    }
    int frameDueMs() const override { return -1; }
    // nextFrame has already stepped past the current frame, hence the - 1; it must have returned
    // true before this is called. The keys held are ignored, so a real keyboard cannot change the
    // run.
    unsigned int frameMask(unsigned int /*keysHeld*/) override { return mFrames[mNext - 1].mask; }

  private:
    const std::vector<Frame>& mFrames;
    size_t mNext = 0;
};

// Records a run of the stage in the working directory, headless: the clock
// and the columns are the script's, and the frames run in the game's frame
// loop without a window.
void recordScripted(const std::string& path, const std::vector<int>& drawn, int begin,
                    const std::vector<Frame>& frames, bool end = true) {
    columns = drawn;
    nextColumn = 0;
    // The source in place before is kept and put back at the end, so a later test does not draw
    // from this script.
    const ColumnSource before = setColumnSource(scriptedColumn);
    {
        // Closing this block ends the game, then the recorder, then the clock, all before the
        // column source is put back.
        FakeClock clock;
        // Set before the game is built: the run begins at this tick, and stage time counts from
        // it.
        FakeClock::now = begin;
        // Made before the game, because loading reads the stage's files and draws the enemies'
        // columns, and both belong in the recording.
        RunRecorder recorder(path);
        ASSERT_TRUE(recorder.ok()) << recorder.failure();
        Jogo jogo(std::make_unique<Control>(), nullptr);
        // Marks the start, so it comes after loading and before the first frame: the reader
        // refuses a file or column after the begin record and a frame before it.
        recorder.begun();
        ScriptedFrames script(frames);
        EXPECT_EQ(recordFrames(recorder, jogo, script), eRunEnd::InputEnded);
        // Without this call the file stops after its last frame, like a run cut off.
        if (end) {
            recorder.ended();
        }
    }
    setColumnSource(before);
}

// Frames every 16 ms from `from` to `to`, steering with `mask`.
std::vector<Frame> framesEvery16(int from, int to, unsigned int mask) {
    std::vector<Frame> frames;
    // The last tick is the last step not past to: 1016 to 4016 gives 188 frames, ending at 4008.
    for (int t = from; t <= to; t += 16) {
        frames.push_back({t, mask});
    }
    return frames;
}

std::string readText(const std::string& path) {
    // Binary, so that digests and comparisons see the bytes as they are on disk.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// `text` with its first line starting with `from` replaced by `to` (or
// dropped when `to` is empty).
std::string replaceLine(const std::string& text, const std::string& from, const std::string& to) {
    // The search goes from the end, so of several matching lines the last is taken. The newline in
    // front ties the match to a line's start and leaves out the text's first line. The line has to
    // be there: with no match, npos + 1 is 0 and the first line would be changed.
    const size_t at = text.rfind("\n" + from) + 1;
    const size_t end = text.find('\n', at) + 1;
    // The new text may hold a newline itself, which is how a case puts two lines in place of one.
    return text.substr(0, at) + (to.empty() ? "" : to + "\n") + text.substr(end);
}

ChildResult verify(const std::string& path) {
    // replayGame's result becomes the child's exit status, and whatever the replay sets in its
    // process ends with the child.
    return runChild([&] { std::exit(replayGame(path, true)); });
}

class ReplayRunTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override {
        // The small game: a ship of 40x40 at (380, 560); 20x20 enemies.
        // The first falls onto the ship, the second far to its left.
        writeSmallGame({500, 1500});
        testing::internal::CaptureStdout();
        // The clock starts at 1000, so the enemy due at 500 appears in the first frame at or after
        // 1500: tick 1512, frame 32, stage time 512. Column 390 puts it at 390 to 410, within the
        // ship's 380 to 420; the other, at 200, misses.
        recordScripted("run.txt", {390, 200}, 1000, framesEvery16(1016, 4016, 0));
        loadLines = testing::internal::GetCapturedStdout();
        recorded = readText("run.txt");
    }
    // Everything the run printed, the collision included, and not just what loading printed.
    std::string loadLines;
    std::string recorded;
};

TEST_F(ReplayRunTest, ARecordingHoldsTheStageTheColumnsAndEachFrame) {
    std::istringstream in(recorded);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    // An ASSERT, as the indexes below need these lines to be there.
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[0], "jogo-replay 1");
    EXPECT_EQ(lines[1], "file " + sha256Hex(readText("data/fase1.txt")) + " data/fase1.txt");
    EXPECT_EQ(lines[2].substr(0, 5), "file ");
    // With a newline on both sides the whole line has to match, not just its beginning.
    EXPECT_NE(recorded.find("\ncolumn 390\n"), std::string::npos);
    EXPECT_NE(recorded.find("\ncolumn 200\n"), std::string::npos);
    EXPECT_NE(recorded.find("\nbegin 1000\nframe 1016 0\n"), std::string::npos);
    // Each file once, though both enemies read data/npc.txt.
    EXPECT_EQ(recorded.find(" data/npc.txt\n"), recorded.rfind(" data/npc.txt\n"));
    // The lines of the frame that printed them, and the ship then.
    EXPECT_NE(
        recorded.find("frame 1512 0\nlog Control:: enemy on screen, time: 512\nship 380 560\n"),
        std::string::npos);
    EXPECT_NE(recorded.find("log Control:: NPC/PC collision\n"), std::string::npos);
    EXPECT_EQ(lines.back(), "end " + std::to_string(framesEvery16(1016, 4016, 0).size()));
}

TEST_F(ReplayRunTest, VerifyingPrintsTheGamesLinesAndExitsZeroWhenTheyMatch) {
    const ChildResult r = verify("run.txt");
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(gameLines(r.err), "");
    // The game's own lines, loading included, as the run printed them.
    const std::string tail = "Replay:: run.txt: 188 frames, ";
    // An ASSERT, since the position found here is where the output is cut below.
    ASSERT_NE(r.out.find(tail), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(0, r.out.find(tail)), loadLines);
    // Shows that the two outputs compared above had something of the game in them.
    EXPECT_NE(loadLines.find("Control:: NPC/PC collision\n"), std::string::npos);
}

TEST_F(ReplayRunTest, ARunCutOffPlaysAsFarAsItGoes) {
    // These are 63 frames, the last at tick 2008, so stage time ends at 1008. By then the first
    // enemy has appeared and the second, due at 1500, has not, which leaves the one line counted
    // below.
    recordScripted("cut.txt", {390, 200}, 1000, framesEvery16(1016, 2016, 1), false);
    const ChildResult r = verify("cut.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Replay:: cut.txt: 63 frames, 1 lines as recorded; the recording stops "
                         "there (the run was cut off)\n"),
              std::string::npos)
        << r.out;
}

// One change to the recording, or to the stage on disk, and the line that
// names the first difference.
TEST_F(ReplayRunTest, AnyDifferenceEndsItWithOneLineAndStatusOne) {
    // The digest comes first in a file record, so it is what finds the line of data/npc.txt.
    const std::string npcDigest = sha256Hex(readText("data/npc.txt"));
    const struct {
        const char* name;
        std::string replay;    // the recording as changed
        const char* stageFile; // a file of the stage changed on disk, or null
        const char* expected;  // the line on standard error (the replay is "r.txt")
    } cases[] = {
        {"another column", replaceLine(recorded, "column 390", "column 300"), nullptr,
         "line 166: frame 149 (stage time 2384 ms) differs: recorded 'Control:: NPC/PC collision', "
         "played no more lines"},
        {"another mask", replaceLine(recorded, "frame 1512 0", "frame 1512 2"), nullptr,
         "line 46: frame 32 (stage time 512 ms) differs: the ship is at (373, 560), recorded at "
         "(380, 560)"},
        {"another line",
         replaceLine(recorded, "log Control:: enemy on screen, time: 512",
                     "log Control:: enemy on screen, time: 513"),
         nullptr,
         "line 45: frame 32 (stage time 512 ms) differs: recorded 'Control:: enemy on screen, "
         "time: "
         "513', played 'Control:: enemy on screen, time: 512'"},
        {"a line too many", replaceLine(recorded, "frame 1496 0", "frame 1496 0\nlog Contro:: x"),
         nullptr,
         "line 44: frame 31 (stage time 496 ms) differs: recorded 'Contro:: x', played no more "
         "lines"},
        {"a line missing", replaceLine(recorded, "log Control:: enemy on screen, time: 512", ""),
         nullptr,
         "line 44: frame 32 (stage time 512 ms) differs: recorded no more lines, played "
         "'Control:: enemy on screen, time: 512'"},
        {"a changed enemy file", recorded, "data/npc.txt",
         "line 4: recorded on another stage: data/npc.txt differs from the one recorded"},
        {"another digest",
         replaceLine(recorded, "file " + npcDigest,
                     "file " + std::string(64, '0') + " data/npc.txt"),
         nullptr, "line 4: recorded on another stage: data/npc.txt differs from the one recorded"},
        {"a file the stage no longer reads", replaceLine(recorded, "file " + npcDigest, ""),
         nullptr,
         "line 4: recorded on another stage: this one reads data/npc.txt where the recorded one "
         "read data/enemy.png"},
        {"one column too many", replaceLine(recorded, "begin 1000", "column 300\nbegin 1000"),
         nullptr, "line 12: recorded on another stage: this one has fewer enemies"},
        {"one column too few", replaceLine(recorded, "column 200", ""), nullptr,
         "line 8: recorded on another stage: this one has one more enemy where the recorded "
         "one read data/pc_1.txt"},
        {"a tick that goes backwards", replaceLine(recorded, "frame 1032 0", "frame 1000 0"),
         nullptr, "line 14: the tick goes backwards (1000 after 1016)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeText("r.txt", c.replay);
        // The file is put back after the replay; otherwise the next case would fail on it and not
        // on its own change.
        const std::string kept = c.stageFile ? readText(c.stageFile) : "";
        if (c.stageFile) {
            // One blank more is enough, as the digest covers every byte.
            writeText(c.stageFile, kept + " ");
        }
        const ChildResult r = verify("r.txt");
        if (c.stageFile) {
            writeText(c.stageFile, kept);
        }
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(gameLines(r.err), std::string("jogo: r.txt: ") + c.expected + "\n");
        // The closing Replay:: line must not appear after a difference, or the run would seem to
        // have matched.
        EXPECT_EQ(r.out.find("Replay::"), std::string::npos);
    }
}

TEST_F(ReplayRunTest, AFileThatIsNoReplayOrIsMissingIsSaidSo) {
    const ChildResult missing = verify("nothing.txt");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(gameLines(missing.err), "jogo: no such replay: nothing.txt\n");
    const ChildResult folder = verify("data");
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(gameLines(folder.err), "jogo: cannot read the replay data: not a plain file\n");
    // A picture of the stage itself, readable but no replay: the first line is judged before the
    // game is loaded.
    const ChildResult image = verify("data/enemy.png");
    EXPECT_EQ(image.status, 1);
    EXPECT_EQ(gameLines(image.err),
              "jogo: data/enemy.png: line 1: not a jogo replay (it begins with jogo-replay 1)\n");
    EXPECT_EQ(image.out, "") << "nothing loads";
}

TEST_F(ReplayRunTest, TheSeamsAreTheGamesOwnAgainAfterwards) {
    // Setting a source returns the one before it, so the call is also how the test reads it. SetUp
    // has just recorded a run, which must have given the game's own source back.
    EXPECT_EQ(setColumnSource(nullptr), &randColumn);
    EXPECT_EQ(setFileReadWitness(nullptr), nullptr);
    EXPECT_EQ(RunRecorder::active(), nullptr);
    EXPECT_EQ(RunReplayer::active(), nullptr);
}

TEST(RunRecorderTest, RecordsIntoAPlainFileOnly) {
    ScratchDir dir;
    // The first two exist but are a folder and a device; the third has no folder to be made in,
    // and the system's own message is passed on.
    const struct {
        const char* path;
        const char* failure;
    } cases[] = {
        {"data", "not a plain file"},
        {"/dev/null", "not a plain file"},
        {"no/such/folder/run.txt", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        RunRecorder recorder(c.path);
        EXPECT_FALSE(recorder.ok());
        EXPECT_EQ(recorder.failure(), c.failure);
        EXPECT_EQ(RunRecorder::active(), nullptr) << "no seam taken";
    }
    const ChildResult r = runChild([] { std::exit(recordGame("data")); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(gameLines(r.err), "jogo: cannot record to data: not a plain file\n");
    EXPECT_EQ(r.out, "") << "nothing loads";
}

TEST(LineTapTest, PassesEverythingOnAndKeepsWholeLines) {
    std::ostringstream out;
    {
        LineTap tap(out);
        out << "Control:: enemy on screen, time: " << 512 << std::endl << "half";
        // The word half has no newline yet, so take leaves it until the rest of its line arrives.
        EXPECT_EQ(tap.take(), (std::vector<std::string>{"Control:: enemy on screen, time: 512"}));
        out << " done\n";
        EXPECT_EQ(tap.take(), (std::vector<std::string>{"half done"}));
        // take hands each line out once, so a second call with nothing new is empty.
        EXPECT_EQ(tap.take(), (std::vector<std::string>{}));
    }
    // The tap is gone by now, and the stream has to go on working without it.
    out << "after\n";
    EXPECT_EQ(out.str(), "Control:: enemy on screen, time: 512\nhalf done\nafter\n");
}

TEST(WrittenFileTest, StartsEmptyWritesThroughAndRefusesAFolder) {
    ScratchDir dir;
    // Longer than what is written next: if opening did not empty the file, its tail would remain
    // after the new text.
    writeText("old.txt", "older and longer content");
    {
        WrittenFile file("old.txt");
        ASSERT_TRUE(file.isOpen());
        EXPECT_TRUE(file.write("new", 3));
        // Read while the file is still open, so a write held back in a buffer would fail here.
        EXPECT_EQ(readText("old.txt"), "new") << "on disk at once";
    }
    WrittenFile folder("data");
    EXPECT_FALSE(folder.isOpen());
    WrittenFile nowhere("no/such/folder/file.txt");
    EXPECT_FALSE(nowhere.isOpen());
}

// --- The command line ------------------------------------------------------

TEST(ReplayOptions, RecordAndReplayTakeAFileAndGoAlone) {
    // With status 2 the first line of the message is compared and the options are not; record,
    // replay and verify count in the rows with status 0.
    const struct {
        std::vector<const char*> args;
        int status;
        std::string record, replay;
        bool verify;
        const char* fault; // the first line on the error stream
    } cases[] = {
        {{"--record", "run.txt"}, 0, "run.txt", "", false, ""},
        {{"--record=run.txt"}, 0, "run.txt", "", false, ""},
        {{"--replay", "run.txt", "--verify"}, 0, "", "run.txt", true, ""},
        {{"--verify", "--replay=r"}, 0, "", "r", true, ""},
        {{"--replay", "run.txt", "stage"}, 0, "", "run.txt", false, ""},
        {{"--record"}, 2, "", "", false, "jogo: --record needs a file"},
        {{"--replay="}, 2, "", "", false, "jogo: --replay needs a file"},
        {{"--verify"}, 2, "", "", true, "jogo: --verify goes with --replay FILE"},
        {{"--record", "a", "--replay", "b"},
         2,
         "a",
         "b",
         false,
         "jogo: --record and --replay do not go together"},
        {{"--record", "a", "--watch"},
         2,
         "a",
         "",
         false,
         "jogo: --record and --replay go with no --watch or --start-at"},
        {{"--replay", "a", "--start-at", "3"},
         2,
         "",
         "a",
         false,
         "jogo: --record and --replay go with no --watch or --start-at"},
    };
    for (const auto& c : cases) {
        // The casts fit the literals to argv's type; writing to them would be undefined, so the
        // reader must leave the characters alone.
        std::vector<char*> argv{const_cast<char*>("jogo")};
        std::string shown;
        for (const char* a : c.args) {
            argv.push_back(const_cast<char*>(a));
            shown += std::string(" ") + a;
        }
        SCOPED_TRACE(shown);
        PlaytestOptions options;
        std::ostringstream err;
        EXPECT_EQ(readPlaytestOptions(static_cast<int>(argv.size()), argv.data(), options, err),
                  c.status);
        // Cuts at the first newline; with no message, find gives npos and the empty text is
        // compared whole.
        EXPECT_EQ(err.str().substr(0, err.str().find('\n')), c.fault);
        if (c.status == 0) {
            EXPECT_EQ(options.record, c.record);
            EXPECT_EQ(options.replay, c.replay);
            EXPECT_EQ(options.verify, c.verify);
        }
    }
}

} // namespace
