// The stage checker: each broken folder gets the exact line (file, line,
// column, and the game's own text, checked against what the game itself
// says), each warning a folder that shows it, several broken files one run,
// the command's status and summary, the map's size and marks, and no window.

#include "checkcommand.h"
#include "child.h"
#include "control.h"
#include "cputime.h"
#include "gamelines.h"
#include "imagefile.h"
#include "png.h"
#include "scratch.h"
#include "stagecheck.h"
#include "stagemap.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The seven values an enemy file opens with (the last three: attack interval,
// score, health), before its frame count: the ones the fixtures below share.
const std::string kEnemyHead = "straight none 0 none 1000 100 50\n";

// Pixels are packed with the alpha in the low byte, so 0xE0A020FF is opaque. The far edges are
// tested as 9, which fits 10x10 images only. A flying frame needs both kinds of pixel: without an
// opaque one the checker warns that it can never collide, without a transparent one that it
// collides as its whole rectangle.
uint32_t framedPixel(int x, int y) {
    // Opaque inside a one-pixel transparent border.
    return x == 0 || y == 0 || x == 9 || y == 9 ? 0x00000000u : 0xE0A020FFu;
}

PngImage rgbImage(int w, int h, uint32_t rgb) {
    PngImage image;
    image.width = w;
    image.height = h;
    // Colour type 2 in PNG is truecolour without alpha, so each pixel adds three bytes to rows:
    // 0x204060 becomes 20, 40, 60 in hexadecimal. A background made this way is opaque throughout,
    // and a flying frame made this way has no transparent pixel.
    image.colorType = 2;
    for (int i = 0; i < w * h; ++i) {
        image.rows.insert(image.rows.end(),
                          {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                           static_cast<uint8_t>(rgb)});
    }
    return image;
}

// A 10x10 palette image: index `inside` inside a border of index `border`.
// `trns` as PNG stores it (the alphas of entries 0, 1, ...): with one entry 0
// the loader gives an 8-bit surface with that entry as its colour key.
PngImage paletteImage(std::vector<uint8_t> trns, uint8_t border, uint8_t inside) {
    PngImage image;
    image.width = 10;
    image.height = 10;
    // Colour type 3 stores a palette index for each pixel. The palette below holds two colours, so
    // border and inside must be 0 or 1. Entries that trns does not reach are opaque: {0} makes
    // only index 0 transparent, {255, 0} only index 1, and {} neither.
    image.colorType = 3;
    image.palette = {0, 0, 0, 200, 60, 60};
    image.trns = std::move(trns);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            image.rows.push_back(x == 0 || y == 0 || x == 9 || y == 9 ? border : inside);
        }
    }
    return image;
}

// A large palette image, one byte a pixel: index 1 inside a border of index
// 0, which `trns` may make transparent ({0}: a colour key, for a frame that
// collides; {} for a background that says nothing of its own).
PngImage largeImage(int w, int h, std::vector<uint8_t> trns) {
    // Borrows the palette and colour type, then replaces the size and the rows together: the 100
    // indices of the 10x10 image would not fill the new size.
    PngImage image = paletteImage(std::move(trns), 0, 1);
    image.width = w;
    image.height = h;
    // The cast comes before the multiplication, so the product is computed as size_t. A 4096 x
    // 4096 image takes 16,777,216 bytes here, where RGBA would take four times as many.
    image.rows.assign(static_cast<size_t>(w) * h, 1);
    for (int x = 0; x < w; ++x) {
        image.rows[x] = image.rows[static_cast<size_t>(h - 1) * w + x] = 0;
    }
    for (int y = 0; y < h; ++y) {
        image.rows[static_cast<size_t>(y) * w] = image.rows[static_cast<size_t>(y) * w + w - 1] = 0;
    }
    return image;
}

// Called again after writeCleanFolder, it replaces the background alone, so a case can change just
// its size. The map test looks for this colour, 0x204060, above and below a mark.
void writeBackground(int w, int h) {
    writeBytes("data/bg.png", encodePng(rgbImage(w, h, 0x204060)));
}

// A folder the checker has nothing to say about: a 1000-row background (an
// 8 s stage), a ship and an enemy with transparent edges and fading
// explosions, the enemy at 1 s and 4 s.
void writeCleanFolder() {
    // The window has 1000 - 600 = 400 rows to climb at 50 a second, hence the 8 seconds. The cases
    // count on this folder drawing no line, so that what a case gets comes from its own change.
    writeBackground(800, 1000);
    writeBytes("data/ship.png", encodePng(rgbaImage(10, 10, framedPixel)));
    writeBytes("data/enemy.png", encodePng(rgbaImage(10, 10, framedPixel)));
    // Alpha 0x80 leaves this image without an opaque pixel, which would draw a warning for a
    // flying frame. The files below use it in state 5 only, where that is accepted.
    writeBytes("data/boom.png", encodePng(solidImage(10, 10, 0xFF800080u)));
    writeText("data/pc_1.txt", "2\ndata/ship.png 2 90\ndata/boom.png 5 80\n");
    writeText("data/npc.txt", kEnemyHead + "2\ndata/enemy.png 2 100\ndata/boom.png 5 50\n");
    writeText("data/fase1.txt", "data/bg.png\n2\ndata/npc.txt 1000 0 0\ndata/npc.txt 4000 0 0\n");
}

// The lines keep the order of check.diagnostics, so comparing the whole vector also fixes the
// order of errors, notes and warnings, and an extra line fails as surely as a missing one.
std::vector<std::string> checkLines() {
    const StageCheck check = checkStageFolder(false);
    std::vector<std::string> lines;
    for (const Diagnostic& d : check.diagnostics) {
        lines.push_back(formatDiagnostic(d, ""));
    }
    return lines;
}

// The line the game itself stops with when it loads this folder: the first
// on standard error, or else the last on standard output (the frame table's).
std::string gamesFaultLine() {
    // A bad folder makes the game end its process, so it runs in a child. Building Control is what
    // loads the folder; if that succeeded, the lambda would return and the status would not be 1.
    // The limit is set first so that it covers the whole load.
    const ChildResult r = runChild([] {
        limitChildTime(10);
        Control control;
    });
    EXPECT_TRUE(r.exited && r.status == 1) << "the game did not stop with status 1";
    const std::string err = gameLines(r.err);
    if (!err.empty()) {
        return err.substr(0, err.find('\n'));
    }
    std::string out = gameLines(r.out);
    // Dropping the final newline lets rfind find the break before the last line: of the lines a
    // and b, only b is left. With a single line rfind returns npos, and npos + 1 wraps to 0, which
    // keeps that line whole.
    out.pop_back();
    return out.substr(out.rfind('\n') + 1);
}

// Turns a path into the kind of thing that is not a plain file.
void makeOdd(const std::string& path, const std::string& kind) {
    // The old entry must go first: mkdir, mkfifo and symlink each fail on a path that exists.
    std::remove(path.c_str());
    if (kind == "folder") {
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    } else if (kind == "FIFO") {
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    } else {
        // A kind other than "folder" and "FIFO" is taken as the target of a link. So "/dev/zero"
        // puts a device behind a data file's name without the privileges that creating a device
        // node needs.
        ASSERT_EQ(symlink(kind.c_str(), path.c_str()), 0);
    }
}

// One way to change the clean folder, and the lines the check must then give; an empty list means
// it must say nothing. breakIt is a std::function so that plain lambdas and those that capture a
// test's helpers fit in one table. Some capture by reference, so the table must be run before its
// test returns.
struct Case {
    const char* name;
    std::function<void()> breakIt;
    std::vector<std::string> expected;
};

// Each case breaks the clean folder its way and gets exactly its lines, the
// first of which is the game's own.
template <size_t N> void expectBrokenFolders(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new folder, so what one case renames, removes or adds does not reach
        // the next. breakIt uses relative paths and edits the clean files, so it must run after
        // they are written and before checkLines and the child game read them.
        ScratchDir dir;
        writeCleanFolder();
        c.breakIt();
        const std::vector<std::string> lines = checkLines();
        // EXPECT rather than ASSERT, so that the game's text is still compared and the remaining
        // cases still run.
        EXPECT_EQ(lines, c.expected);
        // The text after "error: " is what the game itself stops with.
        if (!lines.empty()) {
            // ": error: " has nine characters, so the game's text starts nine past the place where
            // it is found. "data/fase1.txt:3:1: error: NPC:: error on file: data/npc.txt" leaves
            // "NPC:: error on file: data/npc.txt". The game stops at its first fault, so later
            // errors have nothing to be compared with.
            const std::string& first = lines.front();
            EXPECT_EQ(first.substr(first.find(": error: ") + 9), gamesFaultLine());
        }
    }
}

TEST(StageCheck, TheCleanFolderHasNothingToSay) {
    ScratchDir dir;
    writeCleanFolder();
    const StageCheck check = checkStageFolder(false);
    // The streamed text is evaluated only when the expectation fails, so diagnostics[0] is not
    // read from an empty vector.
    EXPECT_TRUE(check.diagnostics.empty()) << formatDiagnostic(check.diagnostics[0], "");
    // A file counts once however often it is named: data/npc.txt stands in two stage records, and
    // data/boom.png serves both the ship and the enemy. That leaves three data files and, with the
    // background, four images.
    EXPECT_EQ(check.dataFiles, 3);
    EXPECT_EQ(check.images, 4);
}

TEST(StageCheck, EachBrokenFolderGetsTheGamesLineAtItsToken) {
    // Lines and columns count from 1. A position is where the offending token starts or, when the
    // file or the line ends too soon, just after its last token. An empty file gives 1:1, and a
    // stage or player file that cannot be opened gives no position. An enemy file or image that
    // does not load is reported where it is named.
    const Case cases[] = {
        {"stage file missing",
         [] { std::remove("data/fase1.txt"); },
         {"data/fase1.txt: error: Stage:: error on file: data/fase1.txt"}},
        {"stage file is a folder",
         [] { makeOdd("data/fase1.txt", "folder"); },
         {"data/fase1.txt: error: Stage:: error on file: data/fase1.txt"}},
        {"stage file empty",
         [] { writeText("data/fase1.txt", ""); },
         {"data/fase1.txt:1:1: error: Stage:: error on file: data/fase1.txt",
          "data/fase1.txt:1:1: note: expected a name, the background's name; the file ends here"}},
        {"enemy count not a number",
         [] { writeText("data/fase1.txt", "data/bg.png\n  many\n"); },
         {"data/fase1.txt:2:3: error: Stage:: error on file: data/fase1.txt",
          "data/fase1.txt:2:3: note: expected a whole number, the enemy count; found `many`"}},
        {"enemy count too large to be real",
         [] { writeText("data/fase1.txt", "data/bg.png\n4000000000\ndata/npc.txt 1000 0 0\n"); },
         {"data/fase1.txt:2:1: error: Stage:: error on file: data/fase1.txt",
          "data/fase1.txt:2:1: note: expected a whole number, the enemy count; found "
          "`4000000000`, a count too large to be real: the file ends after 1 record"}},
        {"enemy count larger than the file could hold",
         [] { writeText("data/fase1.txt", "data/bg.png\n1000\ndata/npc.txt 1000 0 0\n"); },
         {"data/fase1.txt:3:22: error: Stage:: error on file: data/fase1.txt",
          "data/fase1.txt:3:22: note: the file ends here; line 2 promises 1000 enemies, 1 is "
          "given: a count too large to be real"}},
        {"a stage file cut short: its count is real",
         [] {
             writeText("data/fase1.txt", "data/bg.png\n12\ndata/npc.txt 1 0 0\ndata/npc.txt 2 0 0\n"
                                         "data/npc.txt 3 0 0\ndata/npc.txt 4");
         },
         {"data/fase1.txt:6:15: error: Stage:: error on file: data/fase1.txt",
          "data/fase1.txt:6:15: note: expected a whole number, the first kept number of enemy 4 "
          "of 12; the file ends here; line 2 promises 12 enemies, 3 are given"}},
        {"enemy count one more than the records",
         [] {
             writeText("data/fase1.txt", "data/bg.png\n5\n" + std::string(4, ' ') +
                                             "data/npc.txt 1 0 0\ndata/npc.txt 2 0 0\n"
                                             "data/npc.txt 3 0 0\ndata/npc.txt 4 0 0\n\n");
         },
         {"data/fase1.txt:6:19: error: Stage:: error on file: data/fase1.txt",
          "data/fase1.txt:6:19: note: the file ends here; line 2 promises 5 enemies, 4 are given"}},
        {"enemy time not a number",
         [] {
             // Records may share a line. The first one and the blank after it take 19 columns, the
             // second name 20 to 31, so abc starts at 33.
             writeText("data/fase1.txt", "data/bg.png 2\ndata/npc.txt 1 0 0 data/npc.txt abc 0 0");
         },
         {"data/fase1.txt:2:33: error: Stage:: error on file: data/fase1.txt",
          "data/fase1.txt:2:33: note: expected a whole number, the appearance time of enemy 2 of "
          "2; found `abc`"}},
        {"enemy time too large",
         [] { writeText("data/fase1.txt", "data/bg.png 1\ndata/npc.txt 99999999999 0 0\n"); },
         {"data/fase1.txt:2:14: error: Stage:: error on file: data/fase1.txt",
          "data/fase1.txt:2:14: note: expected a whole number, the appearance time of enemy 1 of "
          "1; found `99999999999`, beyond the numbers the game reads (-2147483648 to "
          "2147483647)"}},
        {"stage record cut short",
         [] {
             // The last line has 19 characters, hence 4:20. Enemy 2 has its time and its first
             // kept number, so the second is asked for, while only the complete record counts as
             // given.
             writeText("data/fase1.txt",
                       "data/bg.png\n2\ndata/npc.txt 1000 0 0\ndata/npc.txt 4000 0");
         },
         {"data/fase1.txt:4:20: error: Stage:: error on file: data/fase1.txt",
          "data/fase1.txt:4:20: note: expected a whole number, the second kept number of enemy 2 "
          "of 2; the file ends here; line 2 promises 2 enemies, 1 is given"}},
        {"a value missing at the end of a stage record's line",
         [] {
             writeText("data/fase1.txt",
                       "data/bg.png\n2\ndata/npc.txt 1000 0\ndata/npc.txt 4000 0 0\n");
         },
         {"data/fase1.txt:3:20: error: Stage:: error on file: data/fase1.txt",
          "data/fase1.txt:3:20: note: expected a whole number, the second kept number of enemy 1 "
          "of 2; line 3 ends here, and the next token, `data/npc.txt` on line 4, is not a "
          "number"}},
        {"a byte-order mark before the background's name",
         [] {
             // The literal is split after \xBF because a hexadecimal escape takes in the hex
             // digits that follow it: joined, it would swallow the d and a of "data". The expected
             // text is split for the same reason.
             writeText("data/fase1.txt", "\xEF\xBB\xBF"
                                         "data/bg.png 0\n");
         },
         {"data/fase1.txt:1:1: error: Stage:: error loading background: \xEF\xBB\xBF"
          "data/bg.png",
          "data/fase1.txt:1:1: note: the file starts with a UTF-8 byte-order mark, which becomes "
          "part of the first name: save it without one"}},
        {"background missing",
         [] { writeText("data/fase1.txt", "data/nope.png 0\n"); },
         {"data/fase1.txt:1:1: error: Stage:: error loading background: data/nope.png",
          "data/fase1.txt:1:1: note: no such file: `data/nope.png`"}},
        {"background not an image",
         [] { writeText("data/fase1.txt", "\n  data/npc.txt 0\n"); },
         {"data/fase1.txt:2:3: error: Stage:: error loading background: data/npc.txt",
          "data/fase1.txt:2:3: note: `data/npc.txt` is no image of a format the game reads: it "
          "begins with the text `straight none 0 `"}},
        {"background a device",
         [] { makeOdd("data/bg.png", "/dev/zero"); },
         {"data/fase1.txt:1:1: error: Stage:: error loading background: data/bg.png",
          "data/fase1.txt:1:1: note: `data/bg.png` is not a plain file (a FIFO, a device or a "
          "socket): the game reads plain files only"}},
        {"background too tall",
         [] { writeBackground(1, 600 + 32768); },
         {"data/fase1.txt:1:1: error: Stage:: background too tall: data/bg.png"}},
        {"enemy file missing",
         [] {
             // The blank before data/gone.txt puts the name at column 2. The first record's file
             // loads, so the second record is where the game stops.
             writeText("data/fase1.txt",
                       "data/bg.png\n2\ndata/npc.txt 1000 0 0\n data/gone.txt 1 0 0\n");
         },
         {"data/fase1.txt:4:2: error: NPC:: error on file: data/gone.txt",
          "data/fase1.txt:4:2: note: no such file: `data/gone.txt`"}},
        {"enemy file a FIFO",
         [] { makeOdd("data/npc.txt", "FIFO"); },
         {"data/fase1.txt:3:1: error: NPC:: error on file: data/npc.txt",
          "data/fase1.txt:3:1: note: `data/npc.txt` is not a plain file (a FIFO, a device or a "
          "socket): the game reads plain files only"}},
        {"enemy state 0",
         [] {
             // data/boom.png has 13 characters, so its state stands at column 15. An enemy's
             // states run from 1 to 6, while a player's file may also hold 0.
             writeText("data/npc.txt",
                       kEnemyHead + "2\ndata/enemy.png 2 100\ndata/boom.png 0 50\n");
         },
         {"data/npc.txt:4:15: error: NPC:: invalid state: data/npc.txt",
          "data/npc.txt:4:15: note: expected a state from 1 to 6, the state of frame 2 of 2; "
          "found `0`"}},
        {"enemy state 7",
         [] { writeText("data/npc.txt", kEnemyHead + "1\ndata/enemy.png 7 100\n"); },
         {"data/npc.txt:3:16: error: NPC:: invalid state: data/npc.txt",
          "data/npc.txt:3:16: note: expected a state from 1 to 6, the state of frame 1 of 1; "
          "found `7`"}},
        {"enemy without frames",
         [] { writeText("data/npc.txt", kEnemyHead + "0\n"); },
         {"data/npc.txt:2:1: error: NPC:: number of bitmaps must be > 0: data/npc.txt"}},
        {"enemy health not a number",
         [] { writeText("data/npc.txt", "straight none 0 none 1000 100 lots\n1\n"); },
         {"data/npc.txt:1:31: error: NPC:: bad or missing value in file: data/npc.txt",
          "data/npc.txt:1:31: note: expected a whole number, leading value 7 of 7, the health; "
          "found `lots`"}},
        {"enemy file ends early",
         [] { writeText("data/npc.txt", kEnemyHead + "2\ndata/enemy.png 2 100\n"); },
         {"data/npc.txt:3:21: error: NPC:: bad or missing value in file: data/npc.txt",
          "data/npc.txt:3:21: note: the file ends here; line 2 promises 2 frames, 1 is given"}},
        {"enemy frame count 6 with 4 frames",
         [] {
             writeText("data/npc.txt", kEnemyHead +
                                           "6\ndata/enemy.png 2 100\ndata/enemy.png 2 100\n"
                                           "data/boom.png 5 50\ndata/boom.png 5 50\n");
         },
         {"data/npc.txt:6:19: error: NPC:: bad or missing value in file: data/npc.txt",
          "data/npc.txt:6:19: note: the file ends here; line 2 promises 6 frames, 4 are given"}},
        {"enemy image missing",
         [] {
             // The game prints no blank between "Error getting sprite" and the name. The expected
             // text has to keep it so, because it is compared with the game's own output.
             writeText("data/npc.txt", kEnemyHead + "2\ndata/gone.png 2 100\ndata/boom.png 5 50\n");
         },
         {"data/npc.txt:3:1: error: SpriteBase:: Error getting spritedata/gone.png",
          "data/npc.txt:3:1: note: no such file: `data/gone.png`"}},
        {"enemy without a flying frame",
         [] { writeText("data/npc.txt", kEnemyHead + "  1\ndata/boom.png 5 50\n"); },
         {"data/npc.txt:2:3: error: SpriteBase:: a non-existing sprite was requested, state=2 "
          "step=0",
          "data/npc.txt:2:3: note: data/npc.txt gives no frame for state 2, the one an enemy flies "
          "in: it needs one at least"}},
        {"player file missing",
         [] { std::remove("data/pc_1.txt"); },
         {"data/pc_1.txt: error: PC:: error on file: data/pc_1.txt"}},
        {"player count 0",
         [] { writeText("data/pc_1.txt", "0\n"); },
         {"data/pc_1.txt:1:1: error: PC:: sprite count must be > 0: data/pc_1.txt"}},
        {"player count negative",
         [] { writeText("data/pc_1.txt", "\t-2\n"); },
         {"data/pc_1.txt:1:2: error: PC:: sprite count must be > 0: data/pc_1.txt"}},
        {"player state 7",
         [] { writeText("data/pc_1.txt", "1\ndata/ship.png 7 90\n"); },
         {"data/pc_1.txt:2:15: error: PC:: invalid state: data/pc_1.txt",
          "data/pc_1.txt:2:15: note: expected a state from 0 to 6, the state of frame 1 of 1; "
          "found `7`"}},
        {"player delay too large",
         [] { writeText("data/pc_1.txt", "1\ndata/ship.png 2 99999999999\n"); },
         {"data/pc_1.txt:2:17: error: PC:: bad or missing value in file: data/pc_1.txt",
          "data/pc_1.txt:2:17: note: expected a whole number, the time on screen of frame 1 of 1; "
          "found `99999999999`, beyond the numbers the game reads (-2147483648 to 2147483647)"}},
        {"a frame time missing at the end of its line",
         [] { writeText("data/pc_1.txt", "2\ndata/ship.png 2\ndata/boom.png 5 80\n"); },
         {"data/pc_1.txt:2:16: error: PC:: bad or missing value in file: data/pc_1.txt",
          "data/pc_1.txt:2:16: note: expected a whole number, the time on screen of frame 1 of 2; "
          "line 2 ends here, and the next token, `data/boom.png` on line 3, is not a number"}},
        {"a comment line",
         [] { writeText("data/pc_1.txt", "# the ship\n1\ndata/ship.png 2 90\n"); },
         {"data/pc_1.txt:1:1: error: PC:: bad or missing value in file: data/pc_1.txt",
          "data/pc_1.txt:1:1: note: expected a whole number, the frame count; found `#`",
          "data/pc_1.txt:1:1: note: the game reads no comments; notes may follow the last record "
          "only"}},
        {"a comment line between frames",
         [] {
             // The game reads `#` as the name of frame 2 and fails on `the` as its state, at
             // column 3. The second note goes back to column 1, where the comment starts. In the
             // case above, `#` stands in the place of the count, so both positions agree.
             writeText("data/pc_1.txt", "2\ndata/ship.png 2 90\n# the boom\ndata/ship.png 5 80\n");
         },
         {"data/pc_1.txt:3:3: error: PC:: bad or missing value in file: data/pc_1.txt",
          "data/pc_1.txt:3:3: note: expected a whole number, the state of frame 2 of 2; found "
          "`the`",
          "data/pc_1.txt:3:1: note: the game reads no comments; notes may follow the last record "
          "only"}},
        {"a byte-order mark before the frame count",
         [] {
             writeText("data/pc_1.txt", "\xEF\xBB\xBF"
                                        "1\ndata/ship.png 2 90\n");
         },
         {"data/pc_1.txt:1:1: error: PC:: bad or missing value in file: data/pc_1.txt",
          "data/pc_1.txt:1:1: note: expected a whole number, the frame count; found "
          "`\\ufeff1`",
          "data/pc_1.txt:1:1: note: the file starts with a UTF-8 byte-order mark, which becomes "
          "part of the first name: save it without one"}},
        {"an image named in other upper and lower case",
         [] {
             // The case needs a file system that tells upper from lower case; there the game finds
             // no DATA folder. In place of "no such file" the note gives the spelling on disk, for
             // the folders as well as the file.
             std::filesystem::create_directories("data/img");
             std::rename("data/ship.png", "data/img/ship_0.png");
             writeText("data/pc_1.txt", "2\nDATA/Img/Ship_0.png 2 90\ndata/boom.png 5 80\n");
         },
         {"data/pc_1.txt:2:1: error: SpriteBase:: Error getting spriteDATA/Img/Ship_0.png",
          "data/pc_1.txt:2:1: note: did you mean `data/img/ship_0.png`?"}},
        {"an enemy file named with backslashes",
         [] { writeText("data/fase1.txt", "data/bg.png 1 data\\npc.txt 0 0 0\n"); },
         {"data/fase1.txt:1:15: error: NPC:: error on file: data\\npc.txt",
          "data/fase1.txt:1:15: note: use `/` between folders; did you mean `data/npc.txt`?"}},
        {"a background named with backslashes and no such file",
         [] { writeText("data/fase1.txt", "data\\nope.png 0\n"); },
         {"data/fase1.txt:1:1: error: Stage:: error loading background: data\\nope.png",
          "data/fase1.txt:1:1: note: use `/` between folders"}},
        {"an image name with a blank",
         [] {
             // The game takes data/my, columns 1 to 7, as the name and ship.png, at column 9, as
             // the state. A file with the full name exists, so the note can quote it; in the
             // background case below there is none, and the note only says where the name ends.
             std::rename("data/ship.png", "data/my ship.png");
             writeText("data/pc_1.txt", "1\ndata/my ship.png 2 90\n");
         },
         {"data/pc_1.txt:2:9: error: PC:: bad or missing value in file: data/pc_1.txt",
          "data/pc_1.txt:2:9: note: expected a whole number, the state of frame 1 of 1; found "
          "`ship.png`",
          "data/pc_1.txt:2:1: note: names cannot contain blanks: the file `data/my ship.png` is "
          "read as `data/my`"}},
        {"a background name with a blank",
         [] { writeText("data/fase1.txt", "data/my bg.png 0\n"); },
         {"data/fase1.txt:1:1: error: Stage:: error loading background: data/my",
          "data/fase1.txt:1:1: note: names cannot contain blanks: the name ends at the blank "
          "after `data/my`",
          "data/fase1.txt:1:9: error: Stage:: error on file: data/fase1.txt",
          "data/fase1.txt:1:9: note: expected a whole number, the enemy count; found `bg.png`",
          "data/fase1.txt:1:1: note: names cannot contain blanks: the name ends at the blank "
          "after `data/my`"}},
        {"player image cut short",
         [] {
             // The note's 40 bytes are half of what encodePng makes of this image, so a change to
             // framedPixel or to the encoder changes the number expected.
             std::vector<uint8_t> png = readBytes("data/ship.png");
             png.resize(png.size() / 2);
             writeBytes("data/ship.png", png);
         },
         {"data/pc_1.txt:2:1: error: SpriteBase:: Error getting spritedata/ship.png",
          "data/pc_1.txt:2:1: note: `data/ship.png` is a PNG image cut short or damaged (40 "
          "bytes)"}},
        {"player image a FIFO",
         [] { makeOdd("data/ship.png", "FIFO"); },
         {"data/pc_1.txt:2:1: error: SpriteBase:: Error getting spritedata/ship.png",
          "data/pc_1.txt:2:1: note: `data/ship.png` is not a plain file (a FIFO, a device or a "
          "socket): the game reads plain files only"}},
        {"player image a device",
         [] { makeOdd("data/ship.png", "/dev/zero"); },
         {"data/pc_1.txt:2:1: error: SpriteBase:: Error getting spritedata/ship.png",
          "data/pc_1.txt:2:1: note: `data/ship.png` is not a plain file (a FIFO, a device or a "
          "socket): the game reads plain files only"}},
    };
    // A case may expect more than one error: with "data/my bg.png" the check goes on from the
    // background to the enemy count. Only the first error is held against the game, which stops
    // there.
    expectBrokenFolders(cases);
}

// A number typed with more glued to it, or a name with a blank: the game
// reads part of the word and stumbles a value or two later. The note quotes
// the word as typed, at its place, with its field and what to write instead.
TEST(StageCheck, AMistypedWordIsQuotedAsTypedWithWhatToWrite) {
    // Reading `2.5s` as a whole number takes the 2 and leaves `.5s` for the next value, which
    // fails. The check reports the typed word instead, at column 14, after the 12 characters of
    // data/npc.txt and a blank. The advice turns seconds into milliseconds, 2.5 x 1000 = 2500,
    // with a comma as with a point. In `1,500` three digits follow the comma, and it is taken as a
    // thousands separator: 1500.
    const Case cases[] = {
        {"a time in seconds",
         [] { writeText("data/fase1.txt", "data/bg.png\n1\ndata/npc.txt 2.5s 0 0\n"); },
         {"data/fase1.txt:3:14: error: Stage:: error on file: data/fase1.txt",
          "data/fase1.txt:3:14: note: expected a whole number, the appearance time of enemy 1 of "
          "1; found `2.5s`, which the game reads as `2` and then `.5s`: write `2500` "
          "(milliseconds)"}},
        {"a time in seconds with a decimal comma",
         [] { writeText("data/fase1.txt", "data/bg.png\n1\ndata/npc.txt 2,5s 0 0\n"); },
         {"data/fase1.txt:3:14: error: Stage:: error on file: data/fase1.txt",
          "data/fase1.txt:3:14: note: expected a whole number, the appearance time of enemy 1 of "
          "1; found `2,5s`, which the game reads as `2` and then `,5s`: write `2500` "
          "(milliseconds)"}},
        {"a time with a thousands separator",
         [] { writeText("data/fase1.txt", "data/bg.png\n1\ndata/npc.txt 1,500 0 0\n"); },
         {"data/fase1.txt:3:14: error: Stage:: error on file: data/fase1.txt",
          "data/fase1.txt:3:14: note: expected a whole number, the appearance time of enemy 1 of "
          "1; found `1,500`, which the game reads as `1` and then `,500`: write `1500` (no "
          "separators)"}},
        {"a frame time with its unit, the next frame read from its rest",
         [=] {
             writeText("data/npc.txt",
                       kEnemyHead + "2\ndata/enemy.png 2 120ms\ndata/boom.png 5 50\n");
         },
         {"data/npc.txt:3:18: error: NPC:: bad or missing value in file: data/npc.txt",
          "data/npc.txt:3:18: note: expected a whole number, the time on screen of frame 1 of 2; "
          "found `120ms`, which the game reads as `120` and then `ms`: write `120` "
          "(milliseconds, with no unit)"}},
        {"a frame time with a fraction",
         [] { writeText("data/pc_1.txt", "2\ndata/ship.png 2 62.5\ndata/boom.png 5 80\n"); },
         {"data/pc_1.txt:2:17: error: PC:: bad or missing value in file: data/pc_1.txt",
          "data/pc_1.txt:2:17: note: expected a whole number, the time on screen of frame 1 of 2; "
          "found `62.5`, which the game reads as `62` and then `.5`: write a whole number of "
          "milliseconds"}},
        {"an attack interval in seconds",
         [] {
             // The four values before it take columns 1 to 20, so the fifth starts at 22. The game
             // keeps the 1 as the interval and fails on `.5s` as the score.
             writeText("data/npc.txt",
                       "straight none 0 none 1.5s 100 50\n1\ndata/enemy.png 2 100\n");
         },
         {"data/npc.txt:1:22: error: NPC:: bad or missing value in file: data/npc.txt",
          "data/npc.txt:1:22: note: expected a whole number, leading value 5 of 7, the attack "
          "interval; found `1.5s`, which the game reads as `1` and then `.5s`: write `1500` "
          "(milliseconds)"}},
        {"a count with a word glued on",
         [] { writeText("data/pc_1.txt", "2x\ndata/ship.png 2 90\ndata/boom.png 5 80\n"); },
         {"data/pc_1.txt:1:1: error: PC:: bad or missing value in file: data/pc_1.txt",
          "data/pc_1.txt:1:1: note: expected a whole number, the frame count; found `2x`, which "
          "the game reads as `2` and then `x`: write `2`"}},
        {"a state with a comment glued on",
         [] { writeText("data/pc_1.txt", "1\ndata/ship.png 2#flying 90\n"); },
         {"data/pc_1.txt:2:15: error: PC:: bad or missing value in file: data/pc_1.txt",
          "data/pc_1.txt:2:15: note: expected a whole number, the state of frame 1 of 1; found "
          "`2#flying`, which the game reads as `2` and then `#flying`: write `2`",
          "data/pc_1.txt:2:16: note: the game reads no comments; notes may follow the last "
          "record only"}},
        {"an image name cut at a blank before a digit, the file there",
         [] {
             // The digit lets the game get one value further than with "my ship.png": it reads
             // data/bat as the name and 0 as the state, which a player's file accepts, and fails
             // on `.png` as the time. The check therefore points at the start of the name.
             // "data/npc 2.txt" below goes the same way, with 2 read as the appearance time.
             std::rename("data/ship.png", "data/bat 0.png");
             writeText("data/pc_1.txt", "1\ndata/bat 0.png 2 90\n");
         },
         {"data/pc_1.txt:2:1: error: PC:: bad or missing value in file: data/pc_1.txt",
          "data/pc_1.txt:2:1: note: names cannot contain blanks: the file `data/bat 0.png` is "
          "read as `data/bat`"}},
        {"an image name cut at a blank before a digit, no such file",
         [] { writeText("data/pc_1.txt", "1\ndata/bat 0.png 2 90\n"); },
         {"data/pc_1.txt:2:1: error: PC:: bad or missing value in file: data/pc_1.txt",
          "data/pc_1.txt:2:1: note: names cannot contain blanks: the name ends at the blank "
          "after `data/bat`"}},
        {"an enemy file name cut at a blank before a digit",
         [] { writeText("data/fase1.txt", "data/bg.png 1\ndata/npc 2.txt 1000 0 0\n"); },
         {"data/fase1.txt:2:1: error: Stage:: error on file: data/fase1.txt",
          "data/fase1.txt:2:1: note: names cannot contain blanks: the name ends at the blank "
          "after `data/npc`"}},
    };
    expectBrokenFolders(cases);
}

// An image or data file that did not load: the game's line says which, the
// notes say why, and what the maker may have meant.
TEST(StageCheck, EachNameThatDidNotLoadSaysWhy) {
    const auto namePlayerFrame = [](const std::string& name) {
        writeText("data/pc_1.txt", "2\n" + name + " 2 90\ndata/boom.png 5 80\n");
    };
    // rename does not create folders, so the target's parent is made first. For a target directly
    // in data the folder is already there, and create_directories does nothing.
    const auto moveShip = [](const std::string& to) {
        std::filesystem::create_directories(std::filesystem::path(to).parent_path());
        std::rename("data/ship.png", to.c_str());
    };
    // Ends without a blank, as the game's text does: a case appends the image name directly.
    const std::string gameLine = "data/pc_1.txt:2:1: error: SpriteBase:: Error getting sprite";
    const Case cases[] = {
        {"a typo: two letters swapped",
         [&] { namePlayerFrame("data/shpi.png"); },
         {gameLine + "data/shpi.png", "data/pc_1.txt:2:1: note: did you mean `data/ship.png`?"}},
        {"a typo in an enemy file's name",
         [] {
             // Two neighbouring letters differ, bat against bta. The suggestion is given for a
             // data file just as for an image.
             std::rename("data/npc.txt", "data/npc_bat.txt");
             writeText("data/fase1.txt", "data/bg.png 1\ndata/npc_bta.txt 1000 0 0\n");
         },
         {"data/fase1.txt:2:1: error: NPC:: error on file: data/npc_bta.txt",
          "data/fase1.txt:2:1: note: did you mean `data/npc_bat.txt`?"}},
        {"a typo in a folder's name and another case",
         [&] {
             // Two differences at once, an extra g in the folder and a capital S in the file, must
             // still lead to the one file meant.
             moveShip("data/img/ship_0.png");
             namePlayerFrame("data/imgg/Ship_0.png");
         },
         {gameLine + "data/imgg/Ship_0.png",
          "data/pc_1.txt:2:1: note: did you mean `data/img/ship_0.png`?"}},
        {"a name missing its data/",
         [&] {
             moveShip("data/img/ship_0.png");
             namePlayerFrame("img/ship_0.png");
         },
         {gameLine + "img/ship_0.png",
          "data/pc_1.txt:2:1: note: did you mean `data/img/ship_0.png`?"}},
        {"a name doubling data/",
         [&] { namePlayerFrame("data/data/ship.png"); },
         {gameLine + "data/data/ship.png",
          "data/pc_1.txt:2:1: note: did you mean `data/ship.png`?"}},
        {"another frame's number is no typo",
         [&] {
             // The names differ in one character, no more than a typo would, but that character is
             // a digit and so means another frame. The note must not suggest saucer_1.png and only
             // says that the file is missing.
             moveShip("data/saucer_1.png");
             namePlayerFrame("data/saucer_2.png");
         },
         {gameLine + "data/saucer_2.png", "data/pc_1.txt:2:1: note: no such file: "
                                          "`data/saucer_2.png`"}},
        {"a short name is no typo of another",
         [&] { namePlayerFrame("data/bo.png"); },
         {gameLine + "data/bo.png", "data/pc_1.txt:2:1: note: no such file: `data/bo.png`"}},
        {"a folder missing on the way",
         [&] { namePlayerFrame("data/sprites/ship.png"); },
         {gameLine + "data/sprites/ship.png",
          "data/pc_1.txt:2:1: note: no such folder: `data/sprites`, on the way to "
          "`data/sprites/ship.png`"}},
        {"a folder",
         [] { makeOdd("data/ship.png", "folder"); },
         {gameLine + "data/ship.png",
          "data/pc_1.txt:2:1: note: `data/ship.png` is a folder, not a file"}},
        {"an empty file",
         [] { writeText("data/ship.png", ""); },
         {gameLine + "data/ship.png", "data/pc_1.txt:2:1: note: `data/ship.png` is empty"}},
        {"text named .png",
         [] { writeText("data/ship.png", "my ship\n"); },
         {gameLine + "data/ship.png",
          "data/pc_1.txt:2:1: note: `data/ship.png` is no image of a format the game reads: it "
          "begins with the text `my ship`"}},
        {"bytes of no format",
         [] {
             // Ten bytes are written and the note quotes the first eight, in hexadecimal. A file
             // that begins with readable text is quoted as text instead, as in the case above.
             writeBytes("data/ship.png", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
         },
         {gameLine + "data/ship.png",
          "data/pc_1.txt:2:1: note: `data/ship.png` is no image of a format the game reads: it "
          "begins with the bytes 00 01 02 03 04 05 06 07"}},
        {"a damaged JPEG named .png",
         [] {
             // The format is told from the content, not from the name, so two notes follow: one on
             // the damage and one on the ending. The advice keeps the rest of the name and changes
             // only the ending.
             writeBytes("data/ship.png", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'});
         },
         {gameLine + "data/ship.png",
          "data/pc_1.txt:2:1: note: `data/ship.png` is a JPEG image that its decoder could not "
          "read: damaged, or of a kind it does not decode",
          "data/pc_1.txt:2:1: note: `data/ship.png` holds a JPEG image, though its name ends in "
          "`.png`: name it `data/ship.jpg`"}},
        {"a PNG named .tga",
         [&] {
             // The image itself is sound and fails only because of its new name. The PNG named
             // .gif among the warnings further down still loads, so there the same kind of
             // mismatch is no error.
             moveShip("data/ship.tga");
             namePlayerFrame("data/ship.tga");
         },
         {gameLine + "data/ship.tga",
          "data/pc_1.txt:2:1: note: `data/ship.tga` holds a PNG image, but a name ending in "
          "`.tga` is read as a TGA image: name it `data/ship.png`"}},
        {"a TGA cut short",
         [] {
             // These 17 bytes are one short of a TGA header, so there is nothing to decode. No
             // ship.png is moved here: the file is new, and the player's file is written to name
             // it.
             writeBytes("data/ship.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 10, 0, 32});
             writeText("data/pc_1.txt", "2\ndata/ship.tga 2 90\ndata/boom.png 5 80\n");
         },
         {gameLine + "data/ship.tga",
          "data/pc_1.txt:2:1: note: `data/ship.tga` is a TGA image cut short or damaged (17 "
          "bytes)"}},
        {"a background cut short",
         [] {
             // The fault is placed in the stage file, at the background's name. No warning about
             // the enemies' times is expected, since without a background the stage's length is
             // not known.
             std::vector<uint8_t> png = readBytes("data/bg.png");
             png.resize(100);
             writeBytes("data/bg.png", png);
         },
         {"data/fase1.txt:1:1: error: Stage:: error loading background: data/bg.png",
          "data/fase1.txt:1:1: note: `data/bg.png` is a PNG image cut short or damaged (100 "
          "bytes)"}},
        {"no flying frame: the note names the file",
         [] { writeText("data/pc_1.txt", "1\ndata/boom.png 5 80\n"); },
         {"data/pc_1.txt:1:1: error: SpriteBase:: a non-existing sprite was requested, state=2 "
          "step=0",
          "data/pc_1.txt:1:1: note: data/pc_1.txt gives no frame for state 2, the one the ship "
          "flies in: it needs one at least"}},
    };
    expectBrokenFolders(cases);
}

// The game reads a name that holds a right-to-left override or an invisible
// space as any other; the check refuses it, since it shows as another name,
// and quotes it with the character written out. The joiners some scripts
// spell with are names like any other.
TEST(StageCheck, ANameThatHidesWhatItSaysIsRefusedWithANote) {
    // These names have a table and a loop of their own because the game loads them:
    // expectBrokenFolders would wait for a fault line that the game does not print.
    struct Disguise {
        const char* name;
        std::string file;
        std::vector<std::string> expected;
    };
    const std::string rtl = "data/\xE2\x80\xAEgnp.pihs";   // U+202E before "gnp.pihs"
    const std::string space = "data/sh\xE2\x80\x8Bip.png"; // U+200B inside
    const std::string persian = "data/\xD9\x85\xDB\x8C\xE2\x80\x8C\xD8\xAE.png"; // U+200C
    const Disguise cases[] = {
        {"a right-to-left override",
         rtl,
         {"data/pc_1.txt:2:1: error: the name `data/\\u202egnp.pihs` holds U+202E, a character "
          "that draws nothing or turns the text around it",
          "data/pc_1.txt:2:1: note: a name with one shows as another name; name the file again "
          "without it"}},
        {"a zero-width space",
         space,
         {"data/pc_1.txt:2:1: error: the name `data/sh\\u200bip.png` holds U+200B, a character "
          "that draws nothing or turns the text around it",
          "data/pc_1.txt:2:1: note: a name with one shows as another name; name the file again "
          "without it"}},
        {"a zero-width non-joiner, as Persian spells with", persian, {}},
    };
    for (const Disguise& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        writeCleanFolder();
        // The image is really there under the odd name, so the character itself is the only thing
        // to object to. The Persian name, with nothing expected, shows that the renamed file is
        // found.
        std::rename("data/ship.png", c.file.c_str());
        writeText("data/pc_1.txt", "2\n" + c.file + " 2 90\ndata/boom.png 5 80\n");
        EXPECT_EQ(checkLines(), c.expected);
    }
}

TEST(StageCheck, ANameSearchIsBoundedInAHugeFolder) {
    ScratchDir dir;
    writeCleanFolder();
    std::filesystem::create_directories("data/many");
    for (int i = 0; i < 20000; ++i) {
        // The unnamed stream creates an empty file and closes it at the end of the statement, so
        // the 20000 files are not open together.
        std::ofstream("data/many/frame_" + std::to_string(i) + ".png");
    }
    // The name is close to many that exist, such as frame_1.png and frame_11.png, so the search
    // for a suggestion has plenty of candidates to weigh.
    writeText("data/pc_1.txt", "2\ndata/many/frame_x1.png 2 90\ndata/boom.png 5 80\n");
    // Bounded in processor time: a busy machine stretches the wall clock,
    // not the work.
    const auto started = processCpuTime();
    const std::vector<std::string> lines = checkLines();
    EXPECT_LT(processCpuTime() - started, std::chrono::seconds(10));
    // Stops the test before lines[0] is read if nothing was reported. Only that first line is
    // compared; what the note suggests is left open.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0],
              "data/pc_1.txt:2:1: error: SpriteBase:: Error getting spritedata/many/frame_x1.png");
}

TEST(StageCheck, AFaultInOneFileDoesNotHideTheOthers) {
    ScratchDir dir;
    writeCleanFolder();
    writeText("data/fase1.txt", "data/bg.png\n6\n"
                                "data/gone.txt 100 0 0\n"
                                "data/npc.txt 1000 0 0\n"
                                "data/bad_state.txt 2000 0 0\n"
                                "data/gone.txt 3000 0 0\n"
                                "data/images.txt 3500 0 0\n"
                                "data/npc.txt 9000 0 0\n");
    // This enemy has no explosion frame either, but only its bad state is expected in the output.
    writeText("data/bad_state.txt", kEnemyHead + "1\ndata/enemy.png 0 100\n");
    // Two images missing, one named twice, then the file's own fault.
    writeText("data/images.txt", kEnemyHead + "5\ndata/a.png 2 100\n"
                                              "data/enemy.png 2 100\n"
                                              "data/b.png 5 100\n"
                                              "data/a.png 5 100\n"
                                              "data/boom.png x 100\n");
    writeText("data/pc_1.txt", "3\ndata/ship.png 2 90\ndata/c.png 5 80\ndata/ship.png 9 80\n");
    const std::vector<std::string> expected = {
        "data/fase1.txt:3:1: error: NPC:: error on file: data/gone.txt",
        "data/fase1.txt:3:1: note: no such file: `data/gone.txt`",
        "data/bad_state.txt:3:16: error: NPC:: invalid state: data/bad_state.txt",
        "data/bad_state.txt:3:16: note: expected a state from 1 to 6, the state of frame 1 of 1; "
        "found `0`",
        "data/images.txt:3:1: error: SpriteBase:: Error getting spritedata/a.png",
        "data/images.txt:3:1: note: no such file: `data/a.png`",
        "data/images.txt:5:1: error: SpriteBase:: Error getting spritedata/b.png",
        "data/images.txt:5:1: note: no such file: `data/b.png`",
        "data/images.txt:7:15: error: NPC:: bad or missing value in file: data/images.txt",
        "data/images.txt:7:15: note: expected a whole number, the state of frame 5 of 5; found "
        "`x`",
        "data/fase1.txt:8:1: warning: data/npc.txt comes out at 9000 ms, after the stage has "
        "ended at 8000 ms",
        "data/pc_1.txt:3:1: error: SpriteBase:: Error getting spritedata/c.png",
        "data/pc_1.txt:3:1: note: no such file: `data/c.png`",
        "data/pc_1.txt:4:15: error: PC:: invalid state: data/pc_1.txt",
        "data/pc_1.txt:4:15: note: expected a state from 0 to 6, the state of frame 3 of 3; found "
        "`9`",
    };
    EXPECT_EQ(checkLines(), expected);
}

TEST(StageCheck, EachWarningHasAFolderThatShowsIt) {
    const Case cases[] = {
        {"background too narrow",
         [] { writeBackground(640, 1000); },
         {"data/fase1.txt:1:1: warning: background data/bg.png is 640 pixels wide, narrower than "
          "the 800-pixel screen: part of the screen is never painted"}},
        {"background too short",
         [] {
             // A stage of 599 rows is over by its first millisecond. The clean folder's two
             // enemies would come out after that and draw warnings of their own, so the stage is
             // written with none.
             writeBackground(800, 599);
             writeText("data/fase1.txt", "data/bg.png 0\n");
         },
         {"data/fase1.txt:1:1: warning: background data/bg.png is 599 pixels tall, shorter than "
          "the 600-pixel screen: part of the screen is never painted"}},
        {"background too wide",
         [] { writeBackground(1024, 1000); },
         {"data/fase1.txt:1:1: warning: background data/bg.png is 1024 pixels wide, wider than "
          "the 800-pixel screen: only its left 800 columns ever show"}},
        {"background not fully opaque (alpha)",
         [] {
             // A single pixel among 800,000 has alpha FE, one step short of opaque. The warning
             // must find it and give its place, so sampling some pixels or allowing a tolerance
             // would fail here.
             writeBytes("data/bg.png", encodePng(rgbaImage(800, 1000, [](int x, int y) {
                            return x == 7 && y == 3 ? 0x204060FEu : 0x204060FFu;
                        })));
         },
         {"data/fase1.txt:1:1: warning: background data/bg.png has pixels that are not fully "
          "opaque, the first at x 7, y 3: moving sprites leave trails over them"}},
        {"background with a transparent colour (palette)",
         [] {
             // With {255, 0} index 0 stays opaque and index 1 is transparent. The rows are
             // replaced to match the new size, and position 800 * 599 + 5 is x 5 in the last row,
             // so the search has to reach the bottom. A stage of 600 rows ends almost at once,
             // hence no enemies.
             PngImage bg = paletteImage({255, 0}, 0, 0);
             bg.width = 800;
             bg.height = 600;
             bg.rows.assign(800 * 600, 0);
             bg.rows[800 * 599 + 5] = 1;
             writeBytes("data/bg.png", encodePng(bg));
             writeText("data/fase1.txt", "data/bg.png 0\n");
         },
         {"data/fase1.txt:1:1: warning: background data/bg.png has pixels that are not fully "
          "opaque, the first at x 5, y 599: moving sprites leave trails over them"}},
        {"enemy when the stage has ended",
         [] {
             // The end itself counts as too late: 7999 draws no line and 8000 does.
             writeText("data/fase1.txt", "data/bg.png 2\ndata/npc.txt 7999 0 0\n"
                                         "data/npc.txt 8000 0 0\n");
         },
         {"data/fase1.txt:3:1: warning: data/npc.txt comes out at 8000 ms, after the stage has "
          "ended at 8000 ms"}},
        {"enemy with a negative time",
         [] {
             writeText("data/fase1.txt", "data/bg.png 2\ndata/npc.txt 0 0 0 data/npc.txt -5 0 0\n");
         },
         {"data/fase1.txt:2:20: warning: data/npc.txt comes out at -5 ms, before the stage "
          "starts: it comes out at once"}},
        {"more enemy records than the count",
         [] {
             writeText("data/fase1.txt", "data/bg.png\n1\ndata/npc.txt 1000 0 0\n"
                                         "data/npc.txt 2000 0 0\n  data/npc.txt 3000 -1 +1\n"
                                         "made in 2024\n");
         },
         {"data/fase1.txt:4:1: warning: 2 enemy records follow, past the count of 1 on line 2: "
          "the game ignores them"}},
        {"notes after the last enemy record",
         [] {
             // Both counted records are read, and "trailing words" does not have the shape of a
             // record, so nothing is said of it.
             writeText("data/fase1.txt", "data/bg.png 2 data/npc.txt 100 0 0 data/npc.txt 200 0 "
                                         "0 trailing words");
         },
         {}},
        {"more frame records than the count",
         [] {
             // A frame record is a name and two numbers, so "data/ship.png 2 90" counts as one
             // past the end, and the "# spare" after it does not. A single record also tests the
             // singular wording.
             writeText("data/pc_1.txt",
                       "2\ndata/ship.png 2 90\ndata/boom.png 5 80\ndata/ship.png 2 90 # spare\n");
         },
         {"data/pc_1.txt:4:1: warning: 1 frame record follows, past the count of 2 on line 1: the "
          "game ignores it"}},
        {"flying frame without an opaque pixel (RGBA)",
         [] { writeBytes("data/enemy.png", encodePng(solidImage(6, 4, 0xFFFFFFFEu))); },
         {"data/npc.txt:3:1: warning: frame data/enemy.png has no fully opaque pixel: it can "
          "never collide"}},
        {"flying frame without an opaque pixel (palette, colour key)",
         [] { writeBytes("data/enemy.png", encodePng(paletteImage({0}, 0, 0))); },
         {"data/npc.txt:3:1: warning: frame data/enemy.png has no fully opaque pixel: it can "
          "never collide"}},
        {"flying frame without transparency (RGB)",
         [] { writeBytes("data/ship.png", encodePng(rgbImage(12, 7, 0x808080))); },
         {"data/pc_1.txt:2:1: warning: frame data/ship.png has no transparent pixel: it collides "
          "as its whole 12x7 rectangle"}},
        {"flying frame without transparency (RGBA)",
         [] { writeBytes("data/ship.png", encodePng(solidImage(3, 5, 0x808080FFu))); },
         {"data/pc_1.txt:2:1: warning: frame data/ship.png has no transparent pixel: it collides "
          "as its whole 3x5 rectangle"}},
        {"flying frame without transparency (palette, no key)",
         [] { writeBytes("data/ship.png", encodePng(paletteImage({}, 0, 1))); },
         {"data/pc_1.txt:2:1: warning: frame data/ship.png has no transparent pixel: it collides "
          "as its whole 10x10 rectangle"}},
        {"flying frame with a colour-keyed border (palette)",
         [] { writeBytes("data/ship.png", encodePng(paletteImage({0}, 0, 1))); },
         {}},
        {"flying frame with a translucent border (grey and alpha)",
         [] {
             // Colour type 4 is grey with alpha, two bytes a pixel: the first pixel has alpha 255,
             // the second 128. One opaque pixel is enough to collide, and a translucent one counts
             // as not solid, so neither frame warning applies.
             PngImage grey;
             grey.width = 2;
             grey.height = 1;
             grey.colorType = 4;
             grey.rows = {90, 255, 90, 128};
             writeBytes("data/ship.png", encodePng(grey));
         },
         {}},
        {"an image whose content is another format than its name says",
         [] {
             // The game loads this PNG in spite of its name, so the mismatch is a warning. With
             // .tga the ending chooses the decoder, and the same content is an error.
             std::rename("data/enemy.png", "data/enemy.gif");
             writeText("data/npc.txt",
                       kEnemyHead + "2\ndata/enemy.gif 2 100\ndata/boom.png 5 50\n");
         },
         {"data/npc.txt:3:1: warning: `data/enemy.gif` holds a PNG image, though its name ends in "
          "`.gif`: name it `data/enemy.png`"}},
        {"an image the browser build does not decode",
         [] {
             // The 2x2 image has three red pixels and one with colour None, which is transparent.
             // Having both kinds, it draws no collision warning, and the line about the browser
             // stands alone.
             writeText("data/ship.xpm", "/* XPM */\nstatic char *ship[] = {\n\"2 2 2 1\",\n"
                                        "\"  c None\",\n\". c #FF0000\",\n\"..\",\n\". \"\n};\n");
             writeText("data/pc_1.txt", "2\ndata/ship.xpm 2 90\ndata/boom.png 5 80\n");
         },
         {"data/pc_1.txt:2:1: warning: `data/ship.xpm` is an XPM image, which the browser build "
          "does not decode: the stage stops there in a browser"}},
        // 800 x 20,972 is 16,777,600 pixels, 384 more than Safari's canvas.
        {"an image over the canvas of Safari on iPhones and iPads",
         [] {
             // 20972 rows are fewer than the 33368 at which a background is refused, so the number
             // of pixels is the only complaint.
             writeBytes("data/bg.png", encodePng(largeImage(800, 20972, {})));
             writeText("data/fase1.txt", "data/bg.png 0\n");
         },
         {"data/fase1.txt:1:1: warning: image data/bg.png is 800 x 20972 pixels, more than the "
          "16,777,216 of a canvas in Safari on iPhones and iPads: too large for phones' "
          "browsers"}},
        // Three frames of exactly Safari's canvas say nothing alone; with the
        // background, 384 pixels over it, the stage is 384 over the budget.
        {"images together over the page's budget, each counted once",
         [] {
             writeBytes("data/bg.png", encodePng(largeImage(800, 20972, {})));
             // Encoded once and written under three names. The total is 3 x 16,777,216 +
             // 16,777,600 = 67,109,248. The colour key gives the frames a transparent border;
             // without it the ship and the enemy would also be warned of as whole rectangles. The
             // line about the total has no position, as it belongs to no single name.
             const std::vector<uint8_t> frame = encodePng(largeImage(4096, 4096, {0}));
             for (const char* name : {"data/ship.png", "data/enemy.png", "data/boom.png"}) {
                 writeBytes(name, frame);
             }
         },
         {"data/fase1.txt:1:1: warning: image data/bg.png is 800 x 20972 pixels, more than the "
          "16,777,216 of a canvas in Safari on iPhones and iPads: too large for phones' "
          "browsers",
          "data/fase1.txt: warning: the stage's 4 images come to 67,109,248 pixels, more than "
          "the 67,108,864 the page holds: too large for phones' browsers"}},
        {"enemy without explosion frames",
         [] { writeText("data/npc.txt", kEnemyHead + "1\ndata/enemy.png 2 100\n"); },
         {"data/npc.txt:3:1: warning: no explosion frames (state 5): it vanishes at once when "
          "hit"}},
        {"player without explosion frames",
         [] { writeText("data/pc_1.txt", "1\n data/ship.png 2 90\n"); },
         {"data/pc_1.txt:2:2: warning: no explosion frames (state 5): it vanishes at once when "
          "hit"}},
        {"frames for a state the game never enters",
         [] {
             writeText("data/pc_1.txt", "4\ndata/ship.png 2 90\ndata/boom.png 5 80\n"
                                        "data/ship.png 3 90\ndata/ship.png 3 90\n");
         },
         {"data/pc_1.txt:4:1: warning: frames for state 3, which the game never enters"}},
        {"frames for the state the player leaves at once",
         [] {
             writeText("data/pc_1.txt", "3\ndata/ship.png 0 90\ndata/ship.png 2 90\n"
                                        "data/boom.png 5 80\n");
         },
         {"data/pc_1.txt:2:1: warning: frames for state 0, which the game never shows (the ship "
          "leaves it before the first frame)"}},
        {"after-explosion frames without explosion frames",
         [] {
             writeText("data/npc.txt",
                       kEnemyHead + "2\ndata/enemy.png 2 100\ndata/boom.png 6 50\n");
         },
         {"data/npc.txt:3:1: warning: no explosion frames (state 5): it vanishes at once when hit",
          "data/npc.txt:4:1: warning: frames for state 6, which the game never enters without "
          "explosion frames (state 5)"}},
    };
    // expectBrokenFolders does not fit here: a warning leaves the game able to load the folder, so
    // there would be no fault line to compare with. Only the check's own lines count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        writeCleanFolder();
        c.breakIt();
        EXPECT_EQ(checkLines(), c.expected);
    }
}

TEST(StageCheck, TheShippedStageHasNothingToSay) {
    // The check reads the working directory, so the test moves to the source folder and goes back
    // before its first expectation. Otherwise later tests in this process would start from there.
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(JOGO_SOURCE_DIR);
    const StageCheck check = checkStageFolder(false);
    std::filesystem::current_path(home);
    // Each diagnostic becomes a failure with its full line, which tells what to mend in the stage,
    // as a bare count would not.
    for (const Diagnostic& d : check.diagnostics) {
        ADD_FAILURE() << formatDiagnostic(d, "");
    }
    // These counts guard against a check that has nothing to say because it read nothing. They
    // have to follow the shipped stage when it gains or loses an enemy or a data file.
    EXPECT_EQ(check.dataFiles, 5);
    EXPECT_EQ(check.enemies.size(), 43u);
}

// Runs the command in this process; returns its status, fills the streams.
int runCommand(std::vector<std::string> args, std::string& out, std::string& err) {
    // argv[0] is the program's name by convention, so the real arguments start at argv[1]. The
    // insertion has to come before the pointers are taken, because it may move the strings they
    // would point into.
    args.insert(args.begin(), "jogo-check");
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    std::ostringstream o, e;
    const int status = jogoCheckMain(static_cast<int>(argv.size()), argv.data(), o, e);
    // Assigned, not appended, so a test can pass the same two strings to one run after another.
    out = o.str();
    err = e.str();
    return status;
}

TEST(StageCheck, TheCommandsStatusAndSummary) {
    ScratchDir dir;
    std::filesystem::create_directories("warned/data");
    std::filesystem::create_directories("broken/data");
    std::filesystem::create_directories("bare/data");
    // writeCleanFolder writes into the working directory, so the test steps into a folder to fill
    // it. warned ends up with one warning, broken with a missing enemy file, and bare keeps an
    // empty data folder. ASSERT is used because a failed chdir would put the files in the wrong
    // folder.
    ASSERT_EQ(chdir("warned"), 0);
    writeCleanFolder();
    writeText("data/pc_1.txt", "1\ndata/ship.png 2 90\n"); // no explosion frames
    ASSERT_EQ(chdir("../broken"), 0);
    writeCleanFolder();
    std::remove("data/npc.txt");
    ASSERT_EQ(chdir(".."), 0);

    // Status 0 means no errors, warnings or not; 1 means an error, or a warning under --strict; 2
    // means wrong arguments or a DIR that cannot be entered. With 2 the text goes to err and out
    // stays empty, otherwise the reverse. The summary counts files named, not files found: broken
    // still has 3 data files without npc.txt, but only 3 images, because enemy.png is named in the
    // missing file alone.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"warned"},
         0,
         "warned/data/pc_1.txt:2:1: warning: no explosion frames (state 5): it vanishes at once "
         "when hit\n"
         "jogo-check: 0 errors, 1 warning in 3 data files and 4 images; stage 8000 ms long, 2 "
         "enemies, the last at 4000 ms\n",
         ""},
        {{"--strict", "warned/"},
         1,
         "warned/data/pc_1.txt:2:1: warning: no explosion frames (state 5): it vanishes at once "
         "when hit\n"
         "jogo-check: 0 errors, 1 warning in 3 data files and 4 images; stage 8000 ms long, 2 "
         "enemies, the last at 4000 ms (--strict: warnings count as errors)\n",
         ""},
        {{"broken"},
         1,
         "broken/data/fase1.txt:3:1: error: NPC:: error on file: data/npc.txt\n"
         "broken/data/fase1.txt:3:1: note: no such file: `data/npc.txt`\n"
         "jogo-check: 1 error, 0 warnings in 3 data files and 3 images; stage 8000 ms long, 2 "
         "enemies, the last at 4000 ms\n",
         ""},
        {{"bare"},
         1,
         "bare/data/fase1.txt: error: Stage:: error on file: data/fase1.txt\n"
         "bare/data/pc_1.txt: error: PC:: error on file: data/pc_1.txt\n"
         "jogo-check: 2 errors, 0 warnings in 2 data files and 0 images; stage length unknown (no "
         "background), no enemies\n",
         ""},
        // A stage's data folder named in place of the stage folder.
        {{"warned/data"},
         1,
         "warned/data/data/fase1.txt: error: Stage:: error on file: data/fase1.txt\n"
         "warned/data/data/fase1.txt: note: this folder holds fase1.txt itself: it is a stage's "
         "data folder; name the folder above it, as in `jogo-check warned`\n"
         "warned/data/data/pc_1.txt: error: PC:: error on file: data/pc_1.txt\n"
         "jogo-check: 2 errors, 0 warnings in 2 data files and 0 images; stage length unknown (no "
         "background), no enemies\n",
         ""},
        {{"./warned/data//"},
         1,
         "./warned/data//data/fase1.txt: error: Stage:: error on file: data/fase1.txt\n"
         "./warned/data//data/fase1.txt: note: this folder holds fase1.txt itself: it is a "
         "stage's data folder; name the folder above it, as in `jogo-check ./warned`\n"
         "./warned/data//data/pc_1.txt: error: PC:: error on file: data/pc_1.txt\n"
         "jogo-check: 2 errors, 0 warnings in 2 data files and 0 images; stage length unknown (no "
         "background), no enemies\n",
         ""},
        {{"bare/data"}, // holds no stage file: nothing to say of it
         1,
         "bare/data/data/fase1.txt: error: Stage:: error on file: data/fase1.txt\n"
         "bare/data/data/pc_1.txt: error: PC:: error on file: data/pc_1.txt\n"
         "jogo-check: 2 errors, 0 warnings in 2 data files and 0 images; stage length unknown (no "
         "background), no enemies\n",
         ""},
        {{"--version"}, 0, "jogo-check " JOGO_VERSION "\n", ""},
        {{"--map"},
         2,
         "",
         "jogo-check: --map needs a file name ending in .png\n"
         "usage: jogo-check [--strict] [--map OUT.png] [DIR]\n"},
        {{"--map", "out.jpg", "warned"},
         2,
         "",
         "jogo-check: --map needs a file name ending in .png, not 'out.jpg'\n"
         "usage: jogo-check [--strict] [--map OUT.png] [DIR]\n"},
        {{"--map=", "warned"},
         2,
         "",
         "jogo-check: --map needs a file name ending in .png\n"
         "usage: jogo-check [--strict] [--map OUT.png] [DIR]\n"},
        {{"nowhere"}, 2, "", "jogo-check: cannot enter nowhere: No such file or directory\n"},
        {{"--loud"},
         2,
         "",
         "jogo-check: unexpected argument '--loud'\n"
         "usage: jogo-check [--strict] [--map OUT.png] [DIR]\n"},
        {{"warned", "broken"},
         2,
         "",
         "jogo-check: unexpected argument 'broken'\n"
         "usage: jogo-check [--strict] [--map OUT.png] [DIR]\n"},
    };
    // The command enters DIR inside this process, so it has to come back, also after a failure. If
    // it did not, the relative folder names of the next case would not be found.
    const std::string home = std::filesystem::current_path().string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::string out, err;
        EXPECT_EQ(runCommand(c.args, out, err), c.status);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(std::filesystem::current_path().string(), home);
    }
    // A map name that was refused must not have been written to.
    EXPECT_FALSE(std::filesystem::exists("out.jpg"));
    // Without DIR, the working directory; file names stay as the game has them.
    ASSERT_EQ(chdir("broken"), 0);
    // Here the lines carry no folder in front, where the table above has "broken/data/fase1.txt"
    // for the same fault.
    std::string out, err;
    EXPECT_EQ(runCommand({}, out, err), 1);
    EXPECT_EQ(out.substr(0, out.find('\n')),
              "data/fase1.txt:3:1: error: NPC:: error on file: data/npc.txt");
    // Run inside a data folder, the folder above is `..`.
    ASSERT_EQ(chdir("../warned/data"), 0);
    EXPECT_EQ(runCommand({}, out, err), 1);
    EXPECT_NE(out.find("\ndata/fase1.txt: note: this folder holds fase1.txt itself: it is a "
                       "stage's data folder; name the folder above it, as in `jogo-check ..`\n"),
              std::string::npos)
        << out;
}

TEST(StageCheck, HelpListsEveryOptionWithALine) {
    std::string out, err;
    ASSERT_EQ(runCommand({"--help"}, out, err), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.substr(0, out.find('\n')), "usage: jogo-check [--strict] [--map OUT.png] [DIR]");
    for (const char* option : {"DIR", "--strict", "--map OUT.png", "-h, --help", "--version"}) {
        SCOPED_TRACE(option);
        // A line of its own, the option first and what it does beside it.
        const size_t at = out.find(std::string("\n  ") + option + "  ");
        // `at` is the newline before the option's own line, and the search asks for two blanks
        // after the option, so a longer option that merely begins the same way does not match.
        ASSERT_NE(at, std::string::npos) << out;
        const size_t end = out.find('\n', at + 1);
        // The distance is the newline, two blanks, the option, two more blanks and the rest, so 5
        // + length + rest. Being above length + 12 asks for a rest of at least 8 characters,
        // padding included.
        EXPECT_GT(end - at, std::strlen(option) + 12) << "no words beside it";
    }
    std::string shortOut;
    ASSERT_EQ(runCommand({"-h"}, shortOut, err), 0);
    EXPECT_EQ(shortOut, out);
}

uint32_t pixelAt(SDL_Surface* s, int x, int y) {
    // Starts at zero because the copy below fills only BytesPerPixel bytes: with 3-byte pixels the
    // fourth byte would otherwise be undefined.
    uint32_t raw = 0;
    // Rows are found by pitch, the surface's row length in bytes, which may be larger than width
    // times BytesPerPixel. Copying bytes instead of reading a uint32_t also suits 3-byte pixels,
    // whose addresses are not aligned.
    const uint8_t* p =
        static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    std::memcpy(&raw, p, s->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(raw, s->format, &r, &g, &b);
    // Gives 0xRRGGBB without alpha, the form in which writeBackground's colour is written and
    // mapKindColour's result is compared.
    return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

TEST(StageCheck, TheMapMarksAnEnemyAtTheRowTheScreenShowsWhenItComesOut) {
    // The screen climbs one row in 20 ms, so 4000 ms make the 200 rows and 10000 ms the 500 rows
    // in the sums below. The short stage leaves row 200, drawn at kMapTop + 200. The long one
    // leaves row 1300, which at half size lies at kMapTop + 650, and its 800 columns shrink to
    // 400.
    const struct {
        const char* name;
        int backgroundHeight;
        int time;
        int width, height; // of the map
        int markY;         // the row of the mark in the map
    } cases[] = {
        // 1000 rows, not scaled: at 4 s the screen's top row is 1000 - 600 - 200.
        {"a short stage", 1000, 4000, kMapRuler + 800 + kMapLabels, kMapTop + 1000 + kMapBottom,
         kMapTop + 200},
        // 2400 rows, drawn at half size: at 10 s the top row is 2400 - 600 - 500.
        {"a long stage", 2400, 10000, kMapRuler + 400 + kMapLabels, kMapTop + 1200 + kMapBottom,
         kMapTop + 650},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        writeCleanFolder();
        // Replaces the clean folder's background and, below, its stage file, so a single enemy
        // stands on the map and no other mark can cover the rows that are read.
        writeBackground(800, c.backgroundHeight);
        writeText("data/fase1.txt",
                  "data/bg.png 1 data/npc.txt " + std::to_string(c.time) + " 0 0\n");
        std::string out, err;
        ASSERT_EQ(runCommand({"--map", "map.png"}, out, err), 0) << out << err;
        // The map is read back from disk, so the test covers the written file and not only the
        // drawing. ASSERT on the next line keeps a null surface from being read.
        SDL_Surface* map = LoadImage("map.png");
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->w, c.width);
        EXPECT_EQ(map->h, c.height);
        // 100 columns past the ruler lies inside the background at both scales, 800 or 400 columns
        // wide.
        const int x = kMapRuler + 100; // over the background
        // With one enemy file in the stage its kind has index 0. The rows 4 above and 4 below must
        // still show the background's 0x204060, which holds the mark to a thin line and catches
        // one drawn a few rows off.
        EXPECT_EQ(pixelAt(map, x, c.markY), mapKindColour(0));
        EXPECT_EQ(pixelAt(map, x, c.markY - 4), 0x204060u);
        EXPECT_EQ(pixelAt(map, x, c.markY + 4), 0x204060u);
        SDL_FreeSurface(map);
        // The size in the message must agree with the image just measured.
        EXPECT_NE(out.find("jogo-check: map written to map.png (" + std::to_string(c.width) + "x" +
                           std::to_string(c.height) + ")\n"),
                  std::string::npos);
    }
}

TEST(StageCheck, NoMapWithoutABackground) {
    ScratchDir dir;
    writeCleanFolder();
    // The stage file still names the background, so the command reports its ordinary error and
    // status 1, and on top of that says on err why no map was made. No file may be left behind.
    std::remove("data/bg.png");
    std::string out, err;
    EXPECT_EQ(runCommand({"--map", "map.png"}, out, err), 1);
    EXPECT_EQ(err, "jogo-check: no map: the background could not be loaded\n");
    EXPECT_FALSE(std::filesystem::exists("map.png"));
}

TEST(StageCheck, OpensNoWindow) {
    ScratchDir dir;
    writeCleanFolder();
    // SDL is shared by the tests of this process, and an earlier one may have left video on.
    // Switching it off first makes the check below speak of this run alone.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::string out, err;
    EXPECT_EQ(runCommand({"--map", "map.png"}, out, err), 0);
    // SDL_WasInit returns the flags of the subsystems that are running, so 0 means that drawing
    // and saving the map did not start video.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);

    // The command itself, with no display and no video driver named.
    const std::string command = std::string("env -u SDL_VIDEODRIVER -u DISPLAY ") +
                                JOGO_CHECK_BINARY + " --map map2.png . 2>&1";
    // Starts at -1, which is not the status expected, so a value that was never filled in cannot
    // pass for success.
    int status = -1;
    const std::string text = commandOutput(command, status);
    EXPECT_EQ(status, 0) << text;
    // The text also holds standard error and the line about the written map. rfind starts from the
    // last "jogo-check: ", which leaves the summary alone, and the comparison shows that nothing
    // follows it.
    EXPECT_EQ(
        text.substr(text.rfind("jogo-check: ")),
        "jogo-check: 0 errors, 0 warnings in 3 data files and 4 images; stage 8000 ms long, 2 "
        "enemies, the last at 4000 ms\n");
    // The map must exist as well: without a display the command has to do the whole job, not
    // merely end with status 0.
    EXPECT_TRUE(std::filesystem::exists("map2.png"));
}

} // namespace
