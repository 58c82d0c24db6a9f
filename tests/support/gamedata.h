#ifndef JOGO_TEST_GAMEDATA_H
#define JOGO_TEST_GAMEDATA_H

// Small data files for the game's readers, written into the working directory
// (a ScratchDir in the tests), their values in the order of the game's
// layouts (datalayout.h), as the asset tool writes them. A test about the
// format itself types its file out instead.

#include <cstdint>
#include <string>
#include <vector>

// An RGBA PNG of w x h pixels, every pixel with the given alpha; returns its name.
std::string writeFrame(const std::string& name, int w, int h, uint8_t alpha = 255);

struct FrameRecord {
    std::string file;
    int state;
    int delay;
};

// A player file: the count of records, then the records.
void writePlayerFile(const std::string& path, const std::vector<FrameRecord>& frames);

// An enemy file with the seven leading values, the count and the records.
void writeEnemyFile(const std::string& path, const std::vector<FrameRecord>& frames,
                    int atkInterval = 1000, int health = 50);

struct StageRecord {
    std::string file;
    int time;
};

// A stage file: background, count, then "file time 0 0" per record.
void writeStageFile(const std::string& path, const std::string& background,
                    const std::vector<StageRecord>& enemies);

// A whole small game under data/: a 1000-row background, a 40x40 opaque
// player ship ("data/pc_1.txt") with 2 MainSprite and 2 Exploding frames, and
// a 20x20 opaque enemy ("data/npc.txt") with 1 MainSprite and 2 Exploding
// frames, at the given appearance times. All frame delays are 100 ms.
void writeSmallGame(const std::vector<int>& enemyTimes);

// The game's clock, held by the test: while one lives, gameTick() answers
// `now`.
struct FakeClock {
    static int now;
    FakeClock();
    ~FakeClock();
};

#endif
