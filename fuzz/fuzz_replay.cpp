// The replay file: the fuzzed bytes are read as a replay, twice.
//
// First by the reader alone, handed over in pieces of a size the first byte
// chooses: whatever it returns must hold what the format promises (a column
// in its range, a mask of the four bits, a digest of 64 hex digits, ticks
// that never go back), and it must stop with a fault or at the end.
//
// Then played back headless, as jogo --replay --verify plays it, on a small
// stage in the scratch data/ (one enemy). The stage's file records, which no
// fuzzer could forge, are put in where a recording has them: after the
// input's first line (the header), and after its second (the enemy's
// column), so that the frames that follow are played.

#include "control.h"
#include "fuzz_support.h"
#include "gameclock.h"
#include "gamedefs.h"
#include "imagefile.h"
#include "replayfile.h"
#include "replayrun.h"
#include "sha256.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string fileRecord(const std::string& path) {
    return replayFileLine(sha256Hex(readText(path)), path);
}

void check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

void readAlone(const uint8_t* data, size_t size) {
    const size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
    size_t at = 0;
    ReplayReader reader([&](char* to, size_t most) {
        const size_t n = std::min({most, piece, size - at});
        std::copy(data + at, data + at + n, to);
        at += n;
        return static_cast<long long>(n);
    });
    ReplayRecord r;
    long long frames = 0;
    bool begun = false;
    int last = 0;
    while (reader.next(r)) {
        switch (r.kind) {
        case ReplayRecord::eFile:
            check(!begun && r.digest.size() == 64 && !r.text.empty());
            break;
        case ReplayRecord::eColumn:
            check(!begun && r.column >= kEnemyFirstColumn &&
                  r.column < kEnemyFirstColumn + kEnemyColumnCount);
            break;
        case ReplayRecord::eBegin:
            check(!begun);
            begun = true;
            last = r.tick;
            break;
        case ReplayRecord::eFrame:
            check(begun && r.mask <= 15 && elapsedMs(r.tick, last) >= 0);
            last = r.tick;
            ++frames;
            break;
        case ReplayRecord::eEnd:
            check(r.frames == frames && reader.ended());
            break;
        default:
            check(begun && frames > 0);
        }
    }
    check(reader.frames() == frames);
    check(!reader.fault().empty() || begun);
}

void playBack(const uint8_t* data, size_t size) {
    static const std::string before = fileRecord("data/fase1.txt") + fileRecord("data/bg.png") +
                                      fileRecord("data/npc.txt") + fileRecord("data/frame.png") +
                                      fileRecord("data/boom.png") +
                                      fileRecord("data/frame_pal.png");
    static const std::string after = fileRecord("data/pc_1.txt") + fileRecord("data/frame_rgb.png");
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto lineEnd = [&input](size_t from) {
        const size_t end = from < input.size() ? input.find('\n', from) : std::string::npos;
        return end == std::string::npos ? input.size() : end + 1;
    };
    const size_t header = lineEnd(0);
    const size_t column = lineEnd(header);
    {
        std::ofstream out("replay.txt", std::ios::binary | std::ios::trunc);
        out << input.substr(0, header) << before << input.substr(header, column - header) << after
            << input.substr(column);
    }
    try {
        RunReplayer replay("replay.txt");
        check(replay.ok());
        // As the game loads, but with the constructor that leaves a fault to
        // the reader's watcher (the fuzz support's), not to exit.
        ImageLoadSession decodeOnce;
        auto stage = std::make_unique<Stage>(kStageFile);
        auto player = std::make_unique<PC>(kPlayerFile);
        // The clock's first reading is the begin record, which may be a
        // fault: read it here, where the fault's exception leaks nothing (the
        // controller reads it again in its constructor, and gets the same).
        gameTick();
        verifyFrames(replay, std::make_unique<Control>(std::move(stage), std::move(player)));
    } catch (const FatalExit&) {
        // A stage not the one recorded: the replay's exit(1), the right answer.
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzSetUp();
    std::ofstream("data/fase1.txt") << "data/bg.png 1\ndata/npc.txt 100 0 0\n";
    std::ofstream("data/pc_1.txt") << readText("data/pc.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readAlone(data, size);
    playBack(data, size);
    return 0;
}
