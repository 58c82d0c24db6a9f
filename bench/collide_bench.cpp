// The pixel test against the plainest loop that can do its job: two nested
// loops over the overlap, reading each 32-bit pixel through pixels and pitch.
// That loop is the floor; the game's test should stay within 1.2x of it.

#include "SDL_collide.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int kSide = 256;

// Solid where (x + y) has the given parity: a checkerboard and its inverse
// overlap completely without a common solid pixel, so every pixel is visited.
SDL_Surface* checkerboard(int parity) {
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, kSide, kSide, 32, 0x00FF0000, 0x0000FF00,
                                          0x000000FF, 0xFF000000);
    for (int y = 0; y < kSide; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < kSide; ++x) {
            row[x] = ((x + y) % 2 == parity) ? 0xFF808080u : 0x00808080u;
        }
    }
    return s;
}

int referenceCollide(SDL_Surface* a, SDL_Surface* b) {
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const uint32_t pa = *reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(a->pixels) + y * a->pitch + x * 4);
            if ((pa >> 24) == 255) {
                const uint32_t pb = *reinterpret_cast<const uint32_t*>(
                    static_cast<const uint8_t*>(b->pixels) + y * b->pitch + x * 4);
                if ((pb >> 24) == 255) {
                    return 1;
                }
            }
        }
    }
    return 0;
}

struct Boards {
    SDL_Surface* a = checkerboard(0);
    SDL_Surface* b = checkerboard(1);
    ~Boards() {
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
    }
};

void perPixel(benchmark::State& state) {
    state.counters["ns_per_pixel"] = benchmark::Counter(
        static_cast<double>(kSide) * kSide * static_cast<double>(state.iterations()) / 1e9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CollidePixelFullOverlap(benchmark::State& state) {
    Boards boards;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SDL_CollidePixel(boards.a, 0, 0, boards.b, 0, 0));
    }
    perPixel(state);
}
BENCHMARK(BM_CollidePixelFullOverlap);

void BM_ReferenceFullOverlap(benchmark::State& state) {
    Boards boards;
    for (auto _ : state) {
        benchmark::DoNotOptimize(referenceCollide(boards.a, boards.b));
    }
    perPixel(state);
}
BENCHMARK(BM_ReferenceFullOverlap);

void BM_CollidePixelBoxesApart(benchmark::State& state) {
    Boards boards;
    int x = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(SDL_CollidePixel(boards.a, 0, 0, boards.b, x, 0));
    }
}
BENCHMARK(BM_CollidePixelBoxesApart);

} // namespace
