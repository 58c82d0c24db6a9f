// Loading the shipped images through the game's loader against SDL_image's
// IMG_Load on the same file. The game's loader reads the whole file first and
// checks its structure before decoding; IMG_Load is the floor, and the game's
// loader should stay within 1.1x of it.

#include "imagefile.h"

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string kBackground = JOGO_SOURCE_DIR "/data/img/background.png";
const std::string kSprite = JOGO_SOURCE_DIR "/data/img/ship_0.png";

void loadWithGame(benchmark::State& state, const std::string& file) {
    for (auto _ : state) {
        SDL_Surface* image = LoadImage(file);
        if (image == nullptr) {
            state.SkipWithError(("cannot load " + file).c_str());
            break;
        }
        SDL_FreeSurface(image);
    }
}

void loadWithSDLImage(benchmark::State& state, const std::string& file) {
    for (auto _ : state) {
        SDL_Surface* image = IMG_Load(file.c_str());
        if (image == nullptr) {
            state.SkipWithError(IMG_GetError());
            break;
        }
        SDL_FreeSurface(image);
    }
}

void BM_LoadImageShippedBackground(benchmark::State& state) {
    loadWithGame(state, kBackground);
}
BENCHMARK(BM_LoadImageShippedBackground)->Unit(benchmark::kMillisecond);

void BM_ReferenceShippedBackground(benchmark::State& state) {
    loadWithSDLImage(state, kBackground);
}
BENCHMARK(BM_ReferenceShippedBackground)->Unit(benchmark::kMillisecond);

void BM_LoadImageShippedSprite(benchmark::State& state) {
    loadWithGame(state, kSprite);
}
BENCHMARK(BM_LoadImageShippedSprite)->Unit(benchmark::kMicrosecond);

void BM_ReferenceShippedSprite(benchmark::State& state) {
    loadWithSDLImage(state, kSprite);
}
BENCHMARK(BM_ReferenceShippedSprite)->Unit(benchmark::kMicrosecond);

} // namespace
