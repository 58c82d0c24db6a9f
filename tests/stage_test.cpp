/*
 * Checks how a stage file becomes a sorted enemy roster, a scrolling window and an end flag, and
 * what happens when loading fails. The fixture tests write images and text files into a scratch
 * folder, build a Stage from data/fase1.txt and read the result back through its getters. Where
 * printed output or an exception counts, the Stage is built in a child process, whose exit status
 * and captured text carry the result. The last test compares the game's stage length with the one
 * the Python asset tool computes.
 */
#include "child.h"
#include "gamedata.h"
#include "gamerandom.h"
#include "png.h"
#include "scratch.h"
#include "stage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

class StageTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override { writeFrame("data/e.png", 10, 10); }

    // An enemy file whose health tells it apart.
    std::string enemy(const std::string& name, int health) {
        const std::string path = "data/" + name + ".txt";
        // The file is written while the caller's roster list is still being evaluated, so it
        // exists before writeStageFile runs and before the Stage loads it.
        writeEnemyFile(path, {{"data/e.png", MainSprite, 100}}, 1000, health);
        return path;
    }
};

TEST_F(StageTest, SortsTheRosterByTimeKeepingTheFileOrderOfEqualTimes) {
    writeFrame("data/bg.png", 800, 1000);
    writeStageFile("data/fase1.txt", "data/bg.png",
                   {{enemy("a", 1), 3000},
                    {enemy("b", 2), 1000},
                    {enemy("c", 3), 3000},
                    {enemy("d", 4), 2000}});
    Stage stage("data/fase1.txt");
    std::vector<int> order;
    std::vector<int> times;
    for (NPC& npc : stage.getNPCs()) {
        order.push_back(npc.getHealth());
        times.push_back(npc.getAppearTime());
    }
    EXPECT_EQ(order, (std::vector<int>{2, 4, 1, 3})); // B, D, A, C
    EXPECT_EQ(times, (std::vector<int>{1000, 2000, 3000, 3000}));
}

// The column seam: each enemy takes the next column from the source, in the
// stage file's order, before the roster is sorted by time.
TEST_F(StageTest, EnemiesDrawTheirColumnsFromTheSeamInFileOrder) {
    // The lambda below captures nothing, so it can reach this counter only because it is static. A
    // static keeps its value if the test is repeated, hence the separate assignment on the next
    // line.
    static int next;
    next = 201;
    const ColumnSource before = setColumnSource([] { return next++; });
    writeFrame("data/bg.png", 800, 1000);
    writeStageFile("data/fase1.txt", "data/bg.png",
                   {{enemy("a", 1), 3000}, {enemy("b", 2), 1000}, {enemy("c", 3), 2000}});
    Stage stage("data/fase1.txt");
    // The columns are already drawn in Stage's constructor, so the old source can come back before
    // the roster is read. Later tests need it.
    setColumnSource(before);
    EXPECT_EQ(before, &randColumn) << "the game's own source by default";
    std::vector<std::pair<int, float>> healthAndColumn;
    for (NPC& npc : stage.getNPCs()) {
        healthAndColumn.emplace_back(npc.getHealth(), npc.getCoordX());
    }
    // b is second in the file and draws 202, yet comes first here because it appears at 1000 ms.
    EXPECT_EQ(healthAndColumn,
              (std::vector<std::pair<int, float>>{{2, 202.0f}, {3, 203.0f}, {1, 201.0f}}));
    EXPECT_EQ(next, 204) << "one column an enemy";
}

TEST_F(StageTest, LogsTheFramesInFileOrderThenTheRosterSize) {
    writeFrame("data/bg.png", 800, 1000);
    writeStageFile("data/fase1.txt", "data/bg.png", {{enemy("a", 1), 30}, {enemy("b", 2), 10}});
    const ChildResult r = runChild([] { Stage stage("data/fase1.txt"); });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "SpriteBase:: loaded data/e.png state=2 delay=100\n"
                     "SpriteBase:: loaded data/e.png state=2 delay=100\n"
                     "Loaded NPCS: 2\n");
}

TEST_F(StageTest, ACountOfZeroOrBelowGivesAnEmptyRoster) {
    writeFrame("data/bg.png", 800, 1000);
    // data/a.txt is not written in this test, so the second text passes only if the record after
    // the count of -4 is left unread.
    for (const char* text : {"data/bg.png 0", "data/bg.png -4 data/a.txt 1 0 0"}) {
        SCOPED_TRACE(text);
        writeText("data/fase1.txt", text);
        const ChildResult r = runChild([] {
            Stage stage("data/fase1.txt");
            std::exit(stage.getNPCs().empty() ? 0 : 2);
        });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "Loaded NPCS: 0\n");
    }
}

struct ScrollCase {
    const char* name;
    int height;
    // Stage times in milliseconds, not steps: 16, 33, 50, 1000 must end where 1000 alone does, not
    // at their sum of 1099.
    std::vector<int> ticks;
    int y;
    bool ended;
};

TEST_F(StageTest, TheWindowClimbsFiftyPixelsASecondUntilTheTop) {
    // The window starts at height - 600 and climbs one pixel every 20 ms. With 2400 rows it starts
    // at 1800: 1000 ms gives 1800 - 50 = 1750, and 36000 gives exactly 0 without ending. 36020
    // would give -1, so y is held at 0 and the stage ends.
    const ScrollCase cases[] = {
        {"first second", 2400, {1000}, 1750, false},
        {"exactly at the top", 2400, {36000}, 0, false},
        {"one pixel past the top", 2400, {36020}, 0, true},
        {"in small steps", 2400, {16, 33, 50, 1000}, 1750, false},
        {"stays at the top", 2400, {36020, 50000, 90000}, 0, true},
        {"shorter than the window", 599, {1}, 0, true},
        {"window-high, before 20 ms", 600, {19}, 0, false},
        {"window-high, at 20 ms", 600, {20}, 0, true},
        {"as tall as the window's row allows", 33367, {1000}, 32717, false},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFrame("data/bg.png", 8, c.height);
        writeStageFile("data/fase1.txt", "data/bg.png", {});
        Stage stage("data/fase1.txt");
        for (int t : c.ticks) {
            stage.calcCurrentSurface(t);
        }
        GenericRect* window = stage.getCurrentSurfaceRect();
        EXPECT_EQ(window->y, c.y);
        EXPECT_EQ(stage.stageEnded(), c.ended);
        EXPECT_EQ(window->x, 0);
        EXPECT_EQ(window->w, 800);
        EXPECT_EQ(window->h, 600);
        EXPECT_EQ(window, stage.getCurrentSurfaceRect()) << "same rectangle every time";
    }
}

TEST_F(StageTest, AStoppedStageNeverMovesAgain) {
    writeFrame("data/bg.png", 8, 2400);
    writeStageFile("data/fase1.txt", "data/bg.png", {});
    Stage stage("data/fase1.txt");
    stage.calcCurrentSurface(1000);
    stage.stop();
    // Without stop(), 2000 ms would give row 1700, and 40000 would be past the end at 36020.
    for (int t : {2000, 40000, 100000}) {
        stage.calcCurrentSurface(t);
        EXPECT_EQ(stage.getCurrentSurfaceRect()->y, 1750);
        EXPECT_FALSE(stage.stageEnded());
    }
}

TEST_F(StageTest, AnUnreadableStageWritesOneLineAndThrows) {
    writeFrame("data/bg.png", 8, 700);
    // 33368 - 600 = 32768, one more than the highest start row the scroll cases accept, 33367 -
    // 600 = 32767.
    writeFrame("data/tall.png", 1, 33368);
    const std::string a = enemy("a", 1);
    const struct {
        const char* name;
        const char* text; // null: no stage file
        const char* err;
    } cases[] = {
        {"no file", nullptr, "Stage:: error on file: data/fase1.txt\n"},
        {"empty file", "", "Stage:: error on file: data/fase1.txt\n"},
        {"background missing", "data/none.png 0",
         "Stage:: error loading background: data/none.png\n"},
        {"background is not an image", "data/a.txt 0",
         "Stage:: error loading background: data/a.txt\n"},
        {"background too tall", "data/tall.png 0", "Stage:: background too tall: data/tall.png\n"},
        {"no count", "data/bg.png", "Stage:: error on file: data/fase1.txt\n"},
        {"count not a number", "data/bg.png many", "Stage:: error on file: data/fase1.txt\n"},
        {"time not a number", "data/bg.png 1 data/a.txt soon 0 0",
         "Stage:: error on file: data/fase1.txt\n"},
        {"record without max", "data/bg.png 1 data/a.txt 100 0",
         "Stage:: error on file: data/fase1.txt\n"},
        {"fewer records than counted", "data/bg.png 3 data/a.txt 100 0 0",
         "Stage:: error on file: data/fase1.txt\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove("data/fase1.txt");
        if (c.text != nullptr) {
            writeText("data/fase1.txt", c.text);
        }
        // Status 3 tells a thrown exception from a constructor that returns, which would leave 0.
        // The catch sits in the child because an exception cannot cross into the parent process.
        const ChildResult r = runChild([] {
            try {
                Stage stage("data/fase1.txt");
            } catch (...) {
                std::exit(3);
            }
        });
        EXPECT_EQ(r.status, 3) << "thrown";
        EXPECT_EQ(r.err, c.err);
    }
}

// The asset tool lays the shipped stage's enemies out over its length,
// which it counts in Python for the background it draws: it must count as
// the game does, or enemies land after the stage has ended.
TEST(StageLength, TheAssetToolCountsTheShippedStageAsTheGameDoes) {
    // The import of `assets` needs tools as the working directory. The bytecode switch keeps
    // Python from leaving cache files in the source tree, and 2>&1 puts a Python error into the
    // text the status assertion prints.
    const std::string command =
        "cd '" JOGO_SOURCE_DIR "/tools' && PYTHONDONTWRITEBYTECODE=1 python3 -c "
        "'from assets import gamedefs, stage, terrain; "
        "print(terrain.BG_H, stage.stage_ms(gamedefs.load()))' 2>&1";
    int status = -1;
    const std::string tool = commandOutput(command, status);
    ASSERT_EQ(status, 0) << tool;
    std::istringstream in(tool);
    int height = 0;
    long long ms = 0;
    ASSERT_TRUE(in >> height >> ms) << tool;
    EXPECT_EQ(ms, stageLengthMs(height)) << "a background of " << height << " rows";
}

} // namespace
