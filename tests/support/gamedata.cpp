/*
 * Builds small game data in layers: PNG frames, then player and enemy files that name those
 * frames, then a stage file that names the enemy files. The text files are composed in memory and
 * written in one call. A fake clock replaces the tick source for as long as it lives.
 */
#include "gamedata.h"

#include "gameclock.h"
#include "png.h"

#include <sstream>

std::string writeFrame(const std::string& name, int w, int h, uint8_t alpha) {
    // The colour's low byte is left zero for alpha, so 255 gives 0x3366CCFF.
    writeBytes(name, encodePng(solidImage(w, h, 0x3366CC00u | alpha)));
    return name;
}

namespace {

void appendRecords(std::ostringstream& out, const std::vector<FrameRecord>& frames) {
    out << frames.size() << "\n";
    for (const FrameRecord& f : frames) {
        out << f.file << " " << f.state << " " << f.delay << "\n";
    }
}

} // namespace

void writePlayerFile(const std::string& path, const std::vector<FrameRecord>& frames) {
    std::ostringstream out;
    appendRecords(out, frames);
    writeText(path, out.str());
}

void writeEnemyFile(const std::string& path, const std::vector<FrameRecord>& frames,
                    int atkInterval, int health) {
    std::ostringstream out;
    // With the default arguments this line reads "straight none 0 none 1000 100 50".
    out << "straight none 0 none " << atkInterval << " 100 " << health << "\n";
    appendRecords(out, frames);
    writeText(path, out.str());
}

void writeStageFile(const std::string& path, const std::string& background,
                    const std::vector<StageRecord>& enemies) {
    std::ostringstream out;
    out << background << "\n" << enemies.size() << "\n";
    for (const StageRecord& e : enemies) {
        out << e.file << " " << e.time << " 0 0\n";
    }
    writeText(path, out.str());
}

void writeSmallGame(const std::vector<int>& enemyTimes) {
    writeFrame("data/bg.png", 800, 1000);
    writeFrame("data/ship.png", 40, 40);
    writeFrame("data/boom.png", 40, 40);
    writeFrame("data/enemy.png", 20, 20);
    writeFrame("data/enemy_boom.png", 20, 20);
    writePlayerFile("data/pc_1.txt", {{"data/ship.png", 2, 100},
                                      {"data/ship.png", 2, 100},
                                      {"data/boom.png", 5, 100},
                                      {"data/boom.png", 5, 100}});
    writeEnemyFile("data/npc.txt", {{"data/enemy.png", 2, 100},
                                    {"data/enemy_boom.png", 5, 100},
                                    {"data/enemy_boom.png", 5, 100}});
    // Every enemy shares one file, so times {0, 500} give a count of 2 and two lines differing
    // only in time.
    std::vector<StageRecord> records;
    for (int time : enemyTimes) {
        records.push_back({"data/npc.txt", time});
    }
    writeStageFile("data/fase1.txt", "data/bg.png", records);
}

int FakeClock::now = 0;

FakeClock::FakeClock() {
    now = 0;
    // The lambda captures nothing and reads the static `now`, so a test's assignment shows at the
    // next tick.
    setTickSource([] { return now; });
}

FakeClock::~FakeClock() {
    // Sets null rather than the previous source, so clocks must not overlap.
    setTickSource(nullptr);
}
