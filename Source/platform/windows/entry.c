/* The process entry of the Windows programs (entry.h says what it does).
 * Windows hands a program its command line in wide characters; wmain takes
 * them so, whatever the system's code page, and gives them on to the
 * program's own main (for the game and the demo, the function SDL.h renames
 * SDL_main) as UTF-8. Written in C, where a program may name its main.
 * Built once per kind of program: JOGO_PROGRAM_MAIN is that main,
 * JOGO_WINDOWED 1 for the two programs that open a window. */
#include "entry.h"

#include <wchar.h>

int JOGO_PROGRAM_MAIN(int argc, char* argv[]);

int wmain(int argc, wchar_t* argv[]) {
    return windowsEntry(argc, argv, JOGO_PROGRAM_MAIN, JOGO_WINDOWED);
}
