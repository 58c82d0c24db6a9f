// The browser game's process entry. No SDL_Init here, unlike the native
// entry: the browser's clock is the screen's (platformTicks).
//
// The page (web/replays.js) starts the game with one of
//   --record FILE             the game as ever, its run kept in FILE for the
//                             player to save (nothing said of it)
//   --replay FILE [--verify]  a recorded run played back, as jogo does it
// and with nothing else for the game as it always was. They are read as jogo
// reads them (jogooptions.h); a command line they do not make plays the game.
#include "jogooptions.h"
#include "main_jogo.h"
#include "replayrun.h"

#include <cstdlib>
#include <sstream>

int main(int argc, char* argv[]) {
    static const OptionTable browser =
        optionsNamed(jogoOptions(), {"--record", "--replay", "--verify"});
    OptionValues values;
    std::ostringstream unused; // the page passes no other command line
    if (readOptions(browser, argc, argv, values, unused) == 0) {
        if (!values["--record"].text.empty()) {
            std::exit(recordGame(values["--record"].text, true));
        }
        if (!values["--replay"].text.empty()) {
            std::exit(replayGame(values["--replay"].text, values["--verify"].given));
        }
    }
    return SDL_main(argc, argv);
}
