// The page's stage checker: what jogo-check reports on the stage folder that
// is the working directory, for the page to show before it plays a stage a
// player opened (web/stages.js). The same readers as the native checker, so
// the lines are the same: "data/fase1.txt:3:1: error: ...".
#include "stagecheck.h"

#include <emscripten.h>

#include <string>

namespace {
std::string lastReport;
}

extern "C" {

// Checks the stage in the working directory; returns 0 when it has no error
// (warnings allowed), 1 when it has. Nothing is written on the game's log.
EMSCRIPTEN_KEEPALIVE int jogo_check_stage() {
    const StageCheck check = checkStageFolder(false);
    lastReport.clear();
    for (const Diagnostic& d : check.diagnostics) {
        lastReport += formatDiagnostic(d, "") + "\n";
    }
    lastReport += checkSummary(check, false) + "\n";
    return check.errors > 0 ? 1 : 0;
}

// The last check's report: its lines, each ending in a newline, the summary
// last. Valid until the next check.
EMSCRIPTEN_KEEPALIVE const char* jogo_check_report() {
    return lastReport.c_str();
}
}
