// The game's start-up, from loading to its first frame shown (on SDL's dummy
// driver), against its floor: reading the stage's text files and decoding
// each distinct image they name once. And the same start-up with the shipped
// roster repeated ten times (430 enemies, a ten-minute stage) against the
// shipped one: enemies of a kind share their frame files, so more enemies
// should cost little more than their records.

#include "jogo.h"

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Works in `folder` while it lives.
struct InFolder {
    fs::path home = fs::current_path();
    explicit InFolder(const fs::path& folder) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(home); }
};

std::vector<std::string> tokens(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string t; in >> t;) {
        out.push_back(t);
    }
    return out;
}

// The image names of a player or enemy file whose frame count is token
// `countAt`: records of image, state, time.
void frameImages(const std::vector<std::string>& t, size_t countAt, std::set<std::string>& out) {
    const size_t count = static_cast<size_t>(std::stoi(t.at(countAt)));
    for (size_t i = 0; i < count; ++i) {
        out.insert(t.at(countAt + 1 + 3 * i));
    }
}

// The floor: every text file read, each distinct image decoded once.
void readAndDecodeOnce() {
    const std::vector<std::string> stage = tokens(kStageFile);
    std::set<std::string> images{stage.at(0)};
    std::set<std::string> enemyFiles;
    const size_t enemies = static_cast<size_t>(std::stoi(stage.at(1)));
    for (size_t i = 0; i < enemies; ++i) {
        enemyFiles.insert(stage.at(2 + 4 * i));
    }
    for (const std::string& file : enemyFiles) {
        frameImages(tokens(file), 7, images);
    }
    frameImages(tokens(kPlayerFile), 0, images);
    for (const std::string& image : images) {
        SDL_FreeSurface(IMG_Load(image.c_str()));
    }
}

// The game on the dummy driver, its log kept out of the way.
struct QuietGame {
    std::ostringstream sink;
    std::streambuf* log = std::cout.rdbuf(sink.rdbuf());
    QuietGame() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_Init(SDL_INIT_NOPARACHUTE);
    }
    ~QuietGame() { std::cout.rdbuf(log); }
    // Timed up to the first frame shown; the game's end is not.
    void startToFirstFrame(benchmark::State& state) {
        auto game = std::make_unique<Jogo>();
        game->frame();
        state.PauseTiming();
        game.reset();
        sink.str("");
        state.ResumeTiming();
    }
};

// A copy of the shipped data/ whose stage names the roster ten times over,
// each copy one stage length (a minute) after the last.
struct TenfoldFolder {
    fs::path root = fs::temp_directory_path() / ("jogo-tenfold-" + std::to_string(getpid()));
    TenfoldFolder() {
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(fs::path(JOGO_SOURCE_DIR) / "data", root / "data", fs::copy_options::recursive);
        const std::vector<std::string> t = tokens((root / kStageFile).string());
        const size_t enemies = static_cast<size_t>(std::stoi(t.at(1)));
        std::ofstream out(root / kStageFile, std::ios::trunc);
        out << t.at(0) << "\n" << enemies * 10 << "\n";
        for (int copy = 0; copy < 10; ++copy) {
            for (size_t i = 0; i < enemies; ++i) {
                out << t.at(2 + 4 * i) << " " << std::stoi(t.at(3 + 4 * i)) + copy * 60000
                    << " 0 0\n";
            }
        }
    }
    ~TenfoldFolder() { fs::remove_all(root); }
};

// The game started again and again in `root`, each time to its first frame.
void startUpIn(benchmark::State& state, const fs::path& root) {
    InFolder folder(root);
    QuietGame game;
    for (auto _ : state) {
        game.startToFirstFrame(state);
    }
}

void BM_GameShippedStartUp(benchmark::State& state) {
    startUpIn(state, JOGO_SOURCE_DIR);
}
BENCHMARK(BM_GameShippedStartUp)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);

void BM_ReferenceFloorShippedStartUp(benchmark::State& state) {
    InFolder folder(JOGO_SOURCE_DIR);
    for (auto _ : state) {
        readAndDecodeOnce();
    }
}
BENCHMARK(BM_ReferenceFloorShippedStartUp)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);

// Made when the program starts, so that its files are as settled as a stage
// maker's (the loader reads a file changed within the last second again
// each time it is named) by the time its benchmark runs, seconds later.
const TenfoldFolder tenfold;

void BM_TenfoldRosterStartUp(benchmark::State& state) {
    startUpIn(state, tenfold.root);
}
BENCHMARK(BM_TenfoldRosterStartUp)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);

void BM_ReferenceShippedRosterStartUp(benchmark::State& state) {
    startUpIn(state, JOGO_SOURCE_DIR);
}
BENCHMARK(BM_ReferenceShippedRosterStartUp)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);

} // namespace
