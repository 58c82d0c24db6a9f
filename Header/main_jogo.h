#ifndef JOGO_MAIN_JOGO_H
#define JOGO_MAIN_JOGO_H

// The game's entry: seeds the enemies' random columns, builds the game, runs
// it and ends the process (0 after Escape, 1 when an exception escapes the
// frame loop). SDL's millisecond counter must already be running.
//
// C++ linkage, so that it is never the C function SDL_main that the Windows
// entry calls (Source/platform/windows/entry.c): that one is the process entry
// (Source/entry/jogo.cpp, renamed by SDL.h), which reads our options and then
// calls this. A file that includes SDL.h must therefore not include this.
int SDL_main(int argc, char* argv[]);

#endif
