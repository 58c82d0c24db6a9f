#ifndef JOGO_TEST_GAMELINES_H
#define JOGO_TEST_GAMELINES_H

// What the game itself wrote on a stream, for comparing with its exact lines.

#include <string>

// `text` without the lines libpng writes itself about a damaged image
// ("libpng error: ...", "libpng warning: ..."; SDL_image lets it) and without
// LeakSanitizer's note, in a forked child, about threads of the parent that
// the child does not have. Everything else is kept, sanitizer reports too.
std::string gameLines(const std::string& text);

#endif
