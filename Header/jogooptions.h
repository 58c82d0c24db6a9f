#ifndef JOGO_JOGOOPTIONS_H
#define JOGO_JOGOOPTIONS_H

// jogo's command line: its one table of options (options.h), read by the
// playtest (playtest.h) and by the browser's entry, and the folder it plays
// from (process.h). The manual page's OPTIONS (packaging/jogo.6.in) lists the
// same options in the same order; a test holds it to that.

#include "options.h"
#include "process.h"

// The latest --start-at there is, in seconds: past any stage (the tallest
// background lasts under 11 minutes), still far inside the game's clock.
constexpr int kLatestStartAt = 86400;

const OptionTable& jogoOptions();

// The stage folder: data/fase1.txt and data/pc_1.txt, and jogo's options.
const ProgramFolder& jogoFolder();

#endif
