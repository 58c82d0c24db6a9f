// jogo-check's command line: the report of a stage folder, and its map.
#include "checkcommand.h"

#include "files.h"
#include "gamedefs.h"
#include "printable.h"
#include "stage.h"
#include "stagecheck.h"
#include "stagemap.h"

#include <algorithm>
#include <iostream>
#include <sstream>

namespace {

// "data/npc_dart.txt" -> "npc_dart".
std::string kindOf(const std::string& file) {
    const size_t slash = file.find_last_of('/');
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    // A dot in first place starts the name rather than an extension, so ".txt" stays whole.
    if (dot != std::string::npos && dot > 0) {
        base.erase(dot);
    }
    return base;
}

const char* const kUsage = "usage: jogo-check [--strict] [--map OUT.png] [DIR]";

const char* const kHelp =
    "Checks the stage in DIR (default: the working directory), the folder that holds\n"
    "data/fase1.txt, with the game's own readers: every error, with notes on what was\n"
    "expected and found, and warnings of what loads but is surely not meant.\n"
    "\n"
    "  DIR            the stage folder: the one holding data/, not data/ itself\n"
    "  --strict       count warnings as errors\n"
    "  --map OUT.png  also draw the stage's map (a PNG): the background, a time\n"
    "                 ruler and a mark for each enemy where it comes out\n"
    "  -h, --help     print this help\n"
    "  --version      print the version\n"
    "\n"
    "Exit status: 0 without errors, 1 with errors (or warnings under --strict),\n"
    "2 for a bad command line, a folder it cannot enter or a map it cannot write.\n";

// A folder name as a note quotes it: control bytes written out, a long one cut.
std::string quoted(const std::string& name) {
    return "`" + printable(name, 80) + "`";
}

// The folder above `folder` as the command line would name it: "mystage"
// for "mystage/data/", "." for "data", ".." for "" (the working directory).
std::string folderAbove(std::string folder) {
    // Trailing separators go first, or "mystage/data/" would give "mystage/data" instead of
    // "mystage". The size check keeps a lone "/" from becoming empty.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) {
        folder.pop_back();
    }
    if (folder.empty() || folder == ".") {
        return "..";
    }
    const size_t slash = folder.find_last_of("/\\");
    if (slash == std::string::npos) {
        return ".";
    }
    // A slash in first place is the root and is kept: "/data" gives "/", while "a/data" gives "a".
    return slash == 0 ? folder.substr(0, 1) : folder.substr(0, slash);
}

// When the folder checked is a stage's data folder (it holds the stage file
// itself, and no data/ with one), a note after the stage file's error says
// to name the folder above it.
void noteADataFolder(StageCheck& check, const std::string& folder) {
    const std::string stageName = kStageFile;
    const std::string inside = stageName.substr(stageName.find('/') + 1); // "fase1.txt"
    // Both names are relative, so this holds only once the working directory is the folder being
    // checked.
    if (pathKind(kStageFile) != ePathKind::Missing || pathKind(inside) != ePathKind::File) {
        return;
    }
    for (auto d = check.diagnostics.begin(); d != check.diagnostics.end(); ++d) {
        if (d->level == Diagnostic::eError && d->file == kStageFile) {
            const std::string above = folderAbove(folder);
            // Inserting at d + 1 prints the note right below its error. It may also invalidate the
            // iterators, so the loop must not go on after it.
            check.diagnostics.insert(
                d + 1, {Diagnostic::eNote, kStageFile, 0, 0,
                        "this folder holds " + inside + " itself: it is a stage's data folder; " +
                            "name the folder above it, as in " + quoted("jogo-check " + above)});
            return;
        }
    }
}

// Whether `name` may be the map's file: the map is a PNG.
bool pngName(const std::string& name) {
    // Something must stand before the extension: ".png" alone is refused.
    if (name.size() <= 4) {
        return false;
    }
    std::string end = name.substr(name.size() - 4);
    for (char& c : end) {
        // Only ASCII capitals are lowered, whatever the locale, so "MAP.PNG" passes.
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return end == ".png";
}

} // namespace

// Arguments are taken from left to right and the first that ends the run wins: --help after a bad
// argument is not reached. The map's path is settled before the folder is entered, the check and
// its report come next, and the map is drawn from the check's results.
int jogoCheckMain(int argc, char* argv[], std::ostream& out, std::ostream& err) {
    bool strict = false;
    std::string mapPath;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--strict") {
            strict = true;
        } else if (arg == "--map" || arg.rfind("--map=", 0) == 0) {
            // With nothing after --map the name is empty, which pngName refuses. The next argument
            // is taken whatever it is, so "--map --strict" is refused as a bad name instead of
            // turning strict on. The 6 is the length of "--map=".
            mapPath = arg == "--map" ? (i + 1 < argc ? argv[++i] : "") : arg.substr(6);
            if (!pngName(mapPath)) {
                err << "jogo-check: --map needs a file name ending in .png"
                    << (mapPath.empty() ? "" : ", not '" + mapPath + "'") << "\n"
                    << kUsage << std::endl;
                return 2;
            }
        } else if (arg == "-h" || arg == "--help") {
            out << kUsage << "\n" << kHelp << std::flush;
            return 0;
        } else if (arg == "--version") {
            out << "jogo-check " << JOGO_VERSION << std::endl;
            return 0;
        } else if ((arg.size() > 1 && arg[0] == '-') || !folder.empty() || arg.empty()) {
            // An unknown option, a second folder and an empty argument all end here. A lone "-"
            // does not: it is taken as a folder name.
            err << "jogo-check: unexpected argument '" << arg << "'\n" << kUsage << std::endl;
            return 2;
        } else {
            folder = arg;
        }
    }
    const std::string mapName = mapPath; // as given, for the report
    if (!mapPath.empty() && !isAbsolutePath(mapPath)) {
        // A relative map path is meant from where the command was started, so it is made absolute
        // before the working directory changes. Otherwise the map would land inside the stage
        // folder.
        const std::string cwd = workingFolder();
        if (cwd.empty()) {
            err << "jogo-check: cannot tell the working directory: " << lastSystemError()
                << std::endl;
            return 2;
        }
        mapPath = cwd + "/" + mapPath;
    }

    // Enter the folder, and come back however the check ends.
    WorkingFolderChange back;
    std::string why;
    if (!back.enter(folder.empty() ? "." : folder, why)) {
        err << "jogo-check: " << why << std::endl;
        return 2;
    }
    // Has to follow enter(), since the stage is looked up from the working directory. The argument
    // is true only when a map was asked for.
    StageCheck check = checkStageFolder(!mapPath.empty());
    noteADataFolder(check, folder);

    std::string prefix;
    if (!folder.empty() && folder != ".") {
        // File names in the report start at the stage folder; the prefix makes them valid from
        // where the command was started. "mystage" and "mystage/" both give
        // "mystage/data/fase1.txt", and "." adds nothing.
        prefix = folder.back() == '/' ? folder : folder + "/";
    }
    for (const Diagnostic& d : check.diagnostics) {
        out << formatDiagnostic(d, prefix) << "\n";
    }

    // Warnings alone leave the status at 0 unless --strict is given.
    int status = check.errors > 0 || (strict && check.warnings > 0) ? 1 : 0;
    if (!mapPath.empty()) {
        if (!check.background) {
            err << "jogo-check: no map: the background could not be loaded" << std::endl;
            // Raises a 0 to 1, as a map that was asked for and not drawn is a failure even when
            // the check counted no error.
            status = std::max(status, 1);
        } else {
            std::vector<MapEnemy> enemies;
            for (const StageCheck::Enemy& e : check.enemies) {
                enemies.push_back({kindOf(e.file), e.time});
            }
            std::ostringstream title;
            // Fixed notation with one decimal: a stage of 90500 ms reads "90.5 s".
            title.setf(std::ios::fixed);
            title.precision(1);
            title << prefix << kStageFile << ": "
                  << static_cast<double>(stageLengthMs(check.background->h)) / 1000.0 << " s, "
                  << countOf(static_cast<int>(enemies.size()), "enemy", "enemies");
            const RgbImage map = drawStageMap(check.background.get(), enemies, title.str());
            std::string why;
            if (map.writePng(mapPath, why)) {
                out << "jogo-check: map written to " << mapName << " (" << map.width() << "x"
                    << map.height() << ")\n";
            } else {
                err << "jogo-check: cannot write the map: " << why << std::endl;
                // Replaces even a 1 from the check: a map that cannot be written outranks errors
                // in the stage.
                status = 2;
            }
        }
    }

    // The summary closes the report even when the map failed. It is given the check and strict
    // only, so map trouble shows on err and in the status.
    out << checkSummary(check, strict) << std::endl;
    return status;
}
