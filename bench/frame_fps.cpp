// Frames per second of the game's real frame loop with the shipped data,
// against a bare loop that does the same blits of the same surfaces and the
// same flip: the floor that the drawing alone costs. Rounds alternate between
// the two so that both see the same machine. Also reports the time from start
// to the first frame shown and the peak resident memory.
//
// Usage: frame_fps [DIR] [ROUNDS] [MS_PER_ROUND] -- run with DIR holding data/.

#include "files.h"
#include "jogo.h"
#include "process.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

struct Blit {
    SDL_Surface* surface;
    SDL_Rect at;
};

// What the game drew in its last frame: the actors with a frame on screen.
std::vector<Blit> lastFrameBlits(Control& control) {
    std::vector<Blit> blits;
    auto add = [&](Actor& a) {
        Sint16 x = static_cast<Sint16>(a.getCoordX());
        Sint16 y = static_cast<Sint16>(a.getCoordY());
        blits.push_back({a.getSurface(), {x, y, 0, 0}});
    };
    for (PC* pc : *control.getPCs()) {
        if (pc->drawableState()) {
            add(*pc);
        }
    }
    for (NPC& npc : control.getNPCs()) {
        if (npc.isOut() && npc.drawableState() && npc.getCoordY() < 600.0f) {
            add(npc);
        }
    }
    return blits;
}

} // namespace

int main(int argc, char* argv[]) {
    const Clock::time_point start = Clock::now();
    WorkingFolderChange folder;
    std::string why;
    if (argc > 1 && !folder.enter(argv[1], why)) {
        std::cerr << "frame_fps: " << why << std::endl;
        return 1;
    }
    folder.keep();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 6;
    const double roundSeconds = (argc > 3 ? std::atoi(argv[3]) : 1000) / 1000.0;

    std::ostringstream quiet;
    std::streambuf* log = std::cout.rdbuf(quiet.rdbuf());
    SDL_Init(SDL_INIT_NOPARACHUTE); // again, harmless, where the Windows entry did
    Jogo game;
    game.frame();
    const double startup = secondsSince(start);

    long gameFrames = 0, floorFrames = 0;
    double gameTime = 0, floorTime = 0;
    for (int round = 0; round < rounds; ++round) {
        Clock::time_point t = Clock::now();
        while (secondsSince(t) < roundSeconds) {
            game.frame();
            ++gameFrames;
        }
        gameTime += secondsSince(t);

        Stage* stage = game.getControl()->getStage();
        SDL_Surface* screen = game.getUI()->getScreen();
        std::vector<Blit> blits = lastFrameBlits(*game.getControl());
        t = Clock::now();
        while (secondsSince(t) < roundSeconds) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
            }
            SDL_Rect whole = {0, 0, 800, 600};
            SDL_UpperBlit(stage->getBackground(), stage->getCurrentSurfaceRect(), screen, &whole);
            for (Blit& b : blits) {
                SDL_Rect at = b.at;
                SDL_UpperBlit(b.surface, nullptr, screen, &at);
            }
            SDL_Flip(screen);
            ++floorFrames;
        }
        floorTime += secondsSince(t);
    }
    std::cout.rdbuf(log);

    const double gameFps = static_cast<double>(gameFrames) / gameTime;
    const double floorFps = static_cast<double>(floorFrames) / floorTime;
    std::cout << "driver=" << (std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "")
              << " game_fps=" << gameFps << " floor_fps=" << floorFps
              << " ratio=" << gameFps / floorFps << " startup_ms=" << startup * 1000.0
              << " peak_rss_mb=" << peakMemoryMb() << std::endl;
    std::exit(0); // like the game: SDL goes down with the process
}
