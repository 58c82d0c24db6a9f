// The browser game's process entry. No SDL_Init here, unlike the native
// entry: the browser's clock is the screen's (platformTicks).
//
// The page (web/replays.js) starts the game with one of
//   --record FILE             the game as ever, its run kept in FILE for the
//                             player to save (nothing said of it)
//   --replay FILE [--verify]  a recorded run played back, as jogo does it
// and with nothing else for the game as it always was.
#include "main_jogo.h"
#include "replayrun.h"

#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
    if (argc >= 3 && std::strcmp(argv[1], "--record") == 0) {
        std::exit(recordGame(argv[2], true));
    }
    if (argc >= 3 && std::strcmp(argv[1], "--replay") == 0) {
        const bool verify = argc >= 4 && std::strcmp(argv[3], "--verify") == 0;
        std::exit(replayGame(argv[2], verify));
    }
    return SDL_main(argc, argv);
}
