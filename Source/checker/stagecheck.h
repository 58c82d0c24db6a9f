#ifndef JOGO_STAGECHECK_H
#define JOGO_STAGECHECK_H

// jogo-check: every fault of a stage folder at once, where the game stops at
// the first, and what loads but is surely not meant. The folder is read by
// the game's own readers, token reader and image loader, in the game's order:
// the stage file "data/fase1.txt" with its background and each enemy file it
// names (each once), then the player file "data/pc_1.txt", and every frame
// image they name. No window is opened and no display is needed.

#include "wrappers.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

struct Diagnostic {
    // A note follows the error or warning it explains and counts as neither.
    enum eLevel { eError, eWarning, eNote };
    eLevel level;
    std::string file; // as the data files name it, relative to the folder
    int line;         // from 1; 0 when the fault is the file's as a whole
    int column;       // from 1, in bytes
    std::string text; // for an error, the game's own line
};

// "file:line:column: error: text" ("file: error: text" without a line), or
// "warning" for a warning, "note" for a note. `folder` is put before a relative file name.
std::string formatDiagnostic(const Diagnostic& d, const std::string& folder);

struct SurfaceFree {
    void operator()(GenericSurface* s) const { FreeSurface(s); }
};

struct StageCheck {
    // Errors and warnings, in the order the game's reading met them.
    std::vector<Diagnostic> diagnostics;
    int errors = 0;
    int warnings = 0;
    int dataFiles = 0;      // stage, enemy and player files tried
    int images = 0;         // distinct image names tried
    long long stageMs = -1; // the stage's length; -1 when the background did not load

    // What the map needs. The background is a copy, kept only when asked
    // for; null when it could not be loaded.
    std::unique_ptr<GenericSurface, SurfaceFree> background;
    struct Enemy {
        std::string file;
        int time; // ms
    };
    std::vector<Enemy> enemies; // every record read, in file order

    // Every file the stage uses, each once, in reading order: the stage file,
    // its background, the enemy files, the player file and every frame
    // image, as the data files name them, whether they loaded or not.
    std::vector<std::string> files;
};

// Checks the stage folder that is the working directory. The game's own
// lines (progress and faults) are held back while its readers run: nothing is
// written on the standard streams. Keeps a copy of the background when
// `keepBackground` is set.
StageCheck checkStageFolder(bool keepBackground);

// "1 error", "3 errors": how the report counts things.
std::string countOf(long long n, const char* one, const char* many);

// 67108864 as "67,108,864": how the report writes large counts.
std::string groupedNumber(long long n);

// The report's closing line: "jogo-check: 0 errors, 1 warning in 12 data files
// and 30 images; stage 60000 ms long, 43 enemies, the last at 58000 ms", and
// with `strict` a word that warnings counted as errors.
std::string checkSummary(const StageCheck& check, bool strict);

#endif
