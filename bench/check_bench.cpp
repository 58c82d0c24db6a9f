// Checking the shipped stage with jogo-check's own code, against the game's
// start-up with the same data: everything loaded, the window opened (on SDL's
// dummy driver) and the first frame shown. Both run in this process, so
// neither pays for starting a process. The checker reads each enemy file
// once where the game builds one enemy per record, and so should be faster.

#include "jogo.h"
#include "stagecheck.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace {

// The repository root holds the shipped data/.
struct InShippedFolder {
    std::filesystem::path home = std::filesystem::current_path();
    InShippedFolder() { std::filesystem::current_path(JOGO_SOURCE_DIR); }
    ~InShippedFolder() { std::filesystem::current_path(home); }
};

void BM_CheckShippedStage(benchmark::State& state) {
    InShippedFolder folder;
    for (auto _ : state) {
        const StageCheck check = checkStageFolder(false);
        if (check.errors + check.warnings != 0) {
            state.SkipWithError("the shipped stage is not clean");
            break;
        }
    }
}
BENCHMARK(BM_CheckShippedStage)->Unit(benchmark::kMillisecond);

void BM_ReferenceGameToFirstFrameShippedStage(benchmark::State& state) {
    InShippedFolder folder;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::ostringstream sink;
    std::streambuf* log = std::cout.rdbuf(sink.rdbuf());
    SDL_Init(SDL_INIT_NOPARACHUTE);
    for (auto _ : state) {
        Jogo game;
        game.frame();
        sink.str("");
    }
    std::cout.rdbuf(log);
}
BENCHMARK(BM_ReferenceGameToFirstFrameShippedStage)->Unit(benchmark::kMillisecond);

} // namespace
