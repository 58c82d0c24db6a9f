#ifndef JOGO_PRINTABLE_H
#define JOGO_PRINTABLE_H

// A name or word as a line quotes it back to the player who typed it: its
// control bytes written out (a tab as \x09), and cut with "..." after
// `longest` bytes, so that any bytes make one short line. The launcher's
// lines, jogo-check's notes and the playtest's use it.

#include <cstddef>
#include <string>

std::string printable(const std::string& text, size_t longest);

#endif
