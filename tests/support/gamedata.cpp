/*
 * Writes the images and text files a small game is loaded from, and can put the game's clock under
 * a test's control. The text writers pair values with keys, and the game's own field tables decide
 * their order on the line. Each builds its whole text in memory first, so a mismatch with a table
 * throws before that text file is written.
 */
#include "gamedata.h"

#include "datalayout.h"
#include "gameclock.h"
#include "png.h"

#include <map>
#include <sstream>
#include <stdexcept>

std::string writeFrame(const std::string& name, int w, int h, uint8_t alpha) {
    // Alpha fills the low byte under a fixed colour: 255 gives 0x3366CCFF, 0 gives 0x3366CC00.
    writeBytes(name, encodePng(solidImage(w, h, 0x3366CC00u | alpha)));
    return name;
}

namespace {

// The values of `fields` from `values` by key, in the order the game reads
// them, one blank between them. A field the writer gives no value for, or a
// value for a field the table lacks, stops the test that writes the file.
std::string line(FieldList fields, const std::map<std::string, std::string>& values) {
    std::string out;
    size_t given = 0;
    for (const DataField& f : fields) {
        const auto value = values.find(f.key);
        if (value == values.end()) {
            throw std::logic_error(std::string("the test's data writer has no value for ") + f.key);
        }
        out += (given++ == 0 ? "" : " ") + value->second;
    }
    // Every field has found its value by now, so with distinct keys the counts differ only when a
    // value is left over: three fields and four values give 3 against 4.
    if (given != values.size()) {
        throw std::logic_error("the test's data writer gives a value the game does not read");
    }
    return out;
}

// The count goes on a line of its own ahead of the records; an empty list writes just "0".
void appendRecords(std::ostringstream& out, const std::vector<FrameRecord>& frames) {
    out << frames.size() << "\n";
    for (const FrameRecord& f : frames) {
        out << line(kFrameRecord, {{"sprite_file", f.file},
                                   {"state", std::to_string(f.state)},
                                   {"milisec", std::to_string(f.delay)}})
            << "\n";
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
    out << line(kEnemyLayout.head, {{"trajetoria", "straight"},
                                    {"projectile_file", "none"},
                                    {"bonus_chance", "0"},
                                    {"bonus_file", "none"},
                                    {"atk_interval", std::to_string(atkInterval)},
                                    {"score_worth", "100"},
                                    {"health", std::to_string(health)}})
        << "\n";
    appendRecords(out, frames);
    writeText(path, out.str());
}

void writeStageFile(const std::string& path, const std::string& background,
                    const std::vector<StageRecord>& enemies) {
    std::ostringstream out;
    out << line(kStageLayout.head, {{"bmp_file", background}}) << "\n" << enemies.size() << "\n";
    for (const StageRecord& e : enemies) {
        out << line(kStageLayout.record, {{"npc_file", e.file},
                                          {"time", std::to_string(e.time)},
                                          {"min", "0"},
                                          {"max", "0"}})
            << "\n";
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
    std::vector<StageRecord> records;
    for (int time : enemyTimes) {
        // Times keep the caller's order and repeats: {0, 500, 500} gives three records, all naming
        // the same enemy file.
        records.push_back({"data/npc.txt", time});
    }
    writeStageFile("data/fase1.txt", "data/bg.png", records);
}

// Static, so that the captureless lambda below can read it; every FakeClock therefore shares one
// time.
int FakeClock::now = 0;

FakeClock::FakeClock() {
    // The value outlives each clock, so a new one starts again from 0 whatever the last test left.
    now = 0;
    setTickSource([] { return now; });
}

// Removes the tick source whichever clock installed it, so lifetimes must not overlap: the first
// to end would also stop the other from answering.
FakeClock::~FakeClock() {
    setTickSource(nullptr);
}
