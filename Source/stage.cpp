/*
 * Loads a stage from its data file and scrolls its background as time passes. The file gives a
 * head naming the picture, then a count and that many enemy records, and a fault in any of them
 * throws out of the constructor. Afterwards startAt() sets the clock and position, and each
 * calcCurrentSurface() moves the visible rectangle from the picture's bottom towards its top.
 */
#include "stage.h"

#include "datafile.h"
#include "datalayout.h"
#include "gameclock.h"
#include "gamedefs.h"
#include "imagefile.h"
#include "readwatch.h"
#include "tokenreader.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace {

// The window's top row lives in SDL_Rect's signed 16-bit y.
constexpr int kTallestBackground = kScreenHeight + 32767;

constexpr size_t kBackground = fieldIndex(kStageLayout.head, "bmp_file");
constexpr size_t kEnemyFile = fieldIndex(kStageLayout.record, "npc_file");
constexpr size_t kAppearTime = fieldIndex(kStageLayout.record, "time");

// The exception carries only the fault; the name of the file is in the printed line alone.
[[noreturn]] void stageError(const std::string& fault, const std::string& name) {
    const std::string line = "Stage:: " + fault + ": " + name;
    watchFault(std::cerr, line);
    std::cerr << line << std::endl;
    throw std::runtime_error(fault);
}

} // namespace

Stage::Stage(std::string file)
    : pCurrentSurfaceRect{0, 0, kScreenWidth, kScreenHeight}, mLastDrawTime(0), mCurrentPixel(0.0f),
      stageDone(false), mStageSpeed(kScrollSpeed) {
    std::string text;
    if (!readDataFile(file, text)) {
        stageError("error on file", file);
    }
    TokenReader reader(file, text);

    FieldValues head;
    if (readFields(reader, kStageLayout.head, head) != TokenReader::eRead) {
        stageError("error on file", file);
    }
    const std::string& bmp_file = head.word(kBackground);
    useNamedFile(eNamedFile::Background, bmp_file, 0, [&] {
        pBackground.reset(LoadImage(bmp_file));
        if (!pBackground) {
            stageError("error loading background", bmp_file);
        }
        // The first y is the height less kScreenHeight, at most 32767 here; one row more would
        // wrap to a negative y.
        if (pBackground->h > kTallestBackground) {
            stageError("background too tall", bmp_file);
        }
        return pBackground.get();
    });

    int npc_count = 0;
    if (reader.integer(npc_count) != TokenReader::eRead) {
        stageError("error on file", file);
    }
    // The enemy records are the steps the player sees loading go by.
    loadingProgress(0, npc_count);
    FieldValues record;
    for (int i = 0; i < npc_count; ++i) {
        if (readFields(reader, kStageLayout.record, record) != TokenReader::eRead) {
            stageError("error on file", file);
        }
        const std::string& npc_file = record.word(kEnemyFile);
        const int time = record.number(kAppearTime);
        reader.pointAt(record.start(kEnemyFile));
        useNamedFile(eNamedFile::EnemyFile, npc_file, time, [&]() -> GenericSurface* {
            mNPCList.push_back(NPC(npc_file, time));
            return nullptr;
        });
        loadingProgress(i + 1, npc_count);
    }
    mNPCList.sort(); // stable: equal times keep the file's order

    std::cout << "Loaded NPCS: " << mNPCList.size() << std::endl;
}

Stage::~Stage() = default;

long long stageLengthMs(int backgroundHeight) {
    // A picture no taller than the window has nothing to scroll and gives 0. Widening before the
    // product keeps it from overflowing an int.
    return static_cast<long long>(std::max(backgroundHeight - kScreenHeight, 0)) * kScrollMsPerRow;
}

void Stage::startAt(int now, int stageMs) {
    mLastDrawTime = now;
    mCurrentPixel = static_cast<float>(stageMs) * mStageSpeed;
    // No time has passed since mLastDrawTime, so this only places the rectangle.
    calcCurrentSurface(now);
}

void Stage::calcCurrentSurface(int time) {
    const int delta = elapsedMs(time, mLastDrawTime);
    mLastDrawTime = time;
    mCurrentPixel = mCurrentPixel + static_cast<float>(delta) * mStageSpeed;

    long long draw_pos =
        static_cast<long long>(pBackground->h) - truncToPixel(mCurrentPixel) - kScreenHeight;
    // With a picture 300 rows taller than the window, 100 pixels scrolled give y = 200. At 300 the
    // top row shows and the stage is not yet done; at 301 y is held at 0 and it is.
    if (draw_pos < 0) {
        draw_pos = 0;
        stageDone = true;
    }
    pCurrentSurfaceRect.y = static_cast<Sint16>(draw_pos);
}
