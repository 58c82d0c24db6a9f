// The cost of the game's tick with many enemies on screen, and of loading a
// stage. An enemy costs the same whether it is on screen or far below: it is
// moved, animated and tested against the player every tick all the same.

#include "control.h"
#include "gameclock.h"
#include "gamedata.h"
#include "png.h"
#include "scratch.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>

namespace {

int fakeNow = 0;

// Keeps the game's log lines out of the benchmark's report.
struct QuietLog {
    std::ostringstream sink;
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    ~QuietLog() { std::cout.rdbuf(saved); }
};

void writeKind(int frames) {
    std::vector<FrameRecord> records;
    for (int i = 0; i < frames; ++i) {
        records.push_back({writeFrame("data/e" + std::to_string(i) + ".png", 56, 56), MainSprite,
                           100});
    }
    records.push_back({writeFrame("data/x.png", 56, 56), Exploding, 100});
    writeEnemyFile("data/npc.txt", records);
}

void BM_TickWithEnemiesOnScreen(benchmark::State& state) {
    const int enemies = static_cast<int>(state.range(0));
    ScratchDir dir;
    writeSmallGame({});
    writeKind(4);
    writeStageFile("data/fase1.txt", "data/bg.png",
                   std::vector<StageRecord>(static_cast<size_t>(enemies), {"data/npc.txt", 0}));
    setTickSource([] { return fakeNow; });
    fakeNow = 0;
    QuietLog quiet;
    Control control;
    fakeNow = 10;
    control.doLogic(); // all out
    int row = 0;
    for (NPC& npc : control.getNPCs()) {
        // Spread over the window, clear of the ship's columns (380..419).
        npc.setCoordX(static_cast<float>((row * 37) % 300));
        npc.setCoordY(static_cast<float>((row * 53) % 560));
        ++row;
    }
    for (auto _ : state) {
        fakeNow += 1;
        control.doEvents(1);
        control.doLogic();
    }
    setTickSource(nullptr);
    state.counters["ns_per_enemy"] = benchmark::Counter(
        static_cast<double>(enemies) * static_cast<double>(state.iterations()) / 1e9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TickWithEnemiesOnScreen)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

void BM_LoadStageOf100Enemies(benchmark::State& state) {
    ScratchDir dir;
    writeSmallGame({});
    writeKind(4);
    writeStageFile("data/fase1.txt", "data/bg.png",
                   std::vector<StageRecord>(100, {"data/npc.txt", 1000}));
    QuietLog quiet;
    for (auto _ : state) {
        Control control;
        benchmark::DoNotOptimize(control.getStage());
    }
}
BENCHMARK(BM_LoadStageOf100Enemies)->Unit(benchmark::kMillisecond);

} // namespace
