#ifndef JOGO_CHECKCOMMAND_H
#define JOGO_CHECKCOMMAND_H

// The jogo-check command; the checking itself is stagecheck.h.

#include <iosfwd>

// The command: jogo-check [--strict] [--map OUT.png] [DIR], or --help, or
// --version. Writes the report, closed by a summary line, on `out`; usage and
// trouble on `err`. Returns the exit status: 0 no error (warnings allowed,
// unless --strict, which counts them as errors), 1 errors, 2 a bad command
// line (--map without a name ending in .png among them) or a folder or map
// that cannot be used. The working directory is the same afterwards.
int jogoCheckMain(int argc, char* argv[], std::ostream& out, std::ostream& err);

#endif
