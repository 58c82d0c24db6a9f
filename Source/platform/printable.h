#ifndef JOGO_PRINTABLE_H
#define JOGO_PRINTABLE_H

// A name or word as a line quotes it back to the player who typed it: its
// control bytes written out (a tab as \x09), and the characters that hide or
// turn around the text beside it (below) as \u202e, and cut with "..." after
// `longest` bytes, so that any bytes make one short line that says what it
// holds. The launcher's lines, jogo-check's notes and the playtest's use it.

#include <cstddef>
#include <string>

std::string printable(const std::string& text, size_t longest);

// The first character of `text` (UTF-8) that no honest name holds because it
// draws nothing or turns the text around it: the direction marks and
// overrides (U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069, U+061C),
// the invisible spaces and operators (U+200B, U+2060 to U+2064, U+180E,
// U+FEFF) and the like. Not the zero-width joiners (U+200C, U+200D), with
// which some scripts spell words. Returns its code point and sets `at` to
// its first byte; 0 when there is none.
char32_t disguisingCharacter(const std::string& text, size_t& at);

#endif
