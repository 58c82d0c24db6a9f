#include "programfolder.h"
#include "files.h"

#include "printable.h"

#include <algorithm>
#include <deque>
#include <ostream>
#include <vector>

namespace {

bool among(const std::vector<std::string>& list, const std::string& arg) {
    return std::find(list.begin(), list.end(), arg) != list.end();
}

// An argument as a line quotes it: control bytes written out, a long one cut.
std::string quoted(const std::string& arg) {
    return "'" + printable(arg, 80) + "'";
}

// The option an argument is ("--start-at" of "--start-at=40").
std::string optionOf(const std::string& arg) {
    // Without '=' find gives npos, so substr returns the whole argument.
    return arg.substr(0, arg.find('='));
}

// Makes the file values of `folder.paths` full paths in `argv`, from the
// folder `here` the program was started in: it is about to leave it.
void namedFromHere(int argc, char* argv[], const ProgramFolder& folder, const std::string& here) {
    static std::deque<std::string> made; // argv points into it from now on
    const auto full = [&here](const std::string& name) {
        return name.empty() || here.empty() || isAbsolutePath(name) ? name : here + "/" + name;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            return;
        }
        for (const std::string& option : folder.paths) {
            if (arg == option && i + 1 < argc) {
                ++i;
                made.push_back(full(argv[i]));
                argv[i] = &made.back()[0];
            } else if (arg.rfind(option + "=", 0) == 0) {
                made.push_back(option + "=" + full(arg.substr(option.size() + 1)));
                argv[i] = &made.back()[0];
            }
        }
    }
}

} // namespace

std::vector<std::string> namedFolders(int argc, char* argv[], const ProgramFolder& folder) {
    std::vector<std::string> named;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
            // The whole argument is compared: with "--start-at" in the list, "--start-at 40" skips
            // the 40, while "--start-at=40" carries its value and skips nothing.
            i += among(folder.valued, arg) ? 1 : 0; // the value is the option's, not a folder
        } else {
            named.push_back(arg);
        }
    }
    return named;
}

int enterNamedFolder(int argc, char* argv[], const ProgramFolder& folder, std::ostream& err) {
    bool entering = false;
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
        // Cut at '=', so both spellings of an option count here.
        entering = entering || among(folder.entering, optionOf(argv[i]));
        i += among(folder.valued, argv[i]) ? 1 : 0;
    }
    // Both are required: an entering option without a folder leaves the working folder alone. The
    // "." is never used, since a name was found.
    if (entering && !namedFolders(argc, argv, folder).empty()) {
        return enterProgramFolder(argc, argv, folder, ".", err);
    }
    if (folder.ignoredHint == nullptr) {
        return 0;
    }
    // What the program itself reads: its options with their values, "--",
    // and the help.
    std::vector<std::string> ignored;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone &&
                   (arg == "-h" || arg == "--help" || among(folder.entering, optionOf(arg)))) {
            // Only an entering option takes its value along; any other option is listed as
            // ignored, and so is its value.
            i += among(folder.valued, arg) ? 1 : 0;
        } else {
            ignored.push_back(arg);
        }
    }
    if (ignored.empty()) {
        return 0;
    }
    constexpr size_t kMostShown = 4;
    err << folder.program << ": ignored ";
    for (size_t k = 0; k < ignored.size() && k < kMostShown; ++k) {
        err << (k == 0 ? "" : " ") << quoted(ignored[k]);
    }
    // Six ignored arguments give four quoted ones, then "and 2 more".
    if (ignored.size() > kMostShown) {
        err << " and " << ignored.size() - kMostShown << " more";
    }
    err << ": " << folder.ignoredHint << std::endl;
    return 0;
}

namespace {

// How a missing file is named: from the folder as given, with a separator
// unless it ends in one (the programs' own way), or always with "/" as the
// launcher script wrote it ("stage//data/fase1.txt").
enum class eSeparator { Needed, Always };

// enterProgramFolder's checks and entering, the file values named from `here`.
int enterFolder(int argc, char* argv[], const ProgramFolder& folder, const std::string& ownFolder,
                const std::string& here, eSeparator separator, std::ostream& err) {
    const std::string name = folder.program;
    const std::vector<std::string> named = namedFolders(argc, argv, folder);
    if (named.size() > 1) {
        err << name << ": one folder at most, got " << named.size() << " arguments (see " << name
            << " --help)" << std::endl;
        return 1;
    }
    const std::string dir = named.empty() ? ownFolder : named[0];
    const ePathKind kind = pathKind(dir);
    if (kind == ePathKind::Missing) {
        err << name << ": no such folder: " << dir << std::endl;
        return 1;
    }
    if (kind != ePathKind::Folder) {
        err << name << ": not a folder: " << dir << std::endl;
        return 1;
    }
    // Every file the folder lacks, one line each, before anything starts.
    const bool ends = dir.back() == '/' || dir.back() == '\\';
    const std::string prefix = ends && separator == eSeparator::Needed ? dir : dir + "/";
    bool lacking = false;
    for (const std::string& need : folder.needs) {
        const std::string path = prefix + need;
        if (pathKind(path) != ePathKind::File) {
            err << name << ": not a " << folder.kind << " folder, missing file: " << path
                << std::endl;
            lacking = true;
        } else if (!PlainFile(path).isOpen()) {
            err << name << ": cannot read file: " << path << std::endl;
            lacking = true;
        }
    }
    if (lacking) {
        return 1;
    }
    namedFromHere(argc, argv, folder, here);
    WorkingFolderChange change;
    std::string why;
    if (!change.enter(dir, why)) {
        err << name << ": cannot enter folder: " << dir << std::endl;
        return 1;
    }
    change.keep();
    return 0;
}

} // namespace

int enterProgramFolder(int argc, char* argv[], const ProgramFolder& folder,
                       const std::string& ownFolder, std::ostream& err) {
    return enterFolder(argc, argv, folder, ownFolder, workingFolder(), eSeparator::Needed, err);
}

int enterLaunchedFolder(int& argc, char* argv[], const ProgramFolder& folder,
                        const std::string& ownFolder, const std::string& callerFolder,
                        std::ostream& out, std::ostream& err) {
    const std::string name = folder.program;
    const auto fail = [&name, &err](const std::string& line) {
        err << name << ": " << line << " (see " << name << " --help)" << std::endl;
        return 1;
    };
    // Every option known, in order: the help or the version end it there.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            break;
        }
        if (arg == "-h" || arg == "--help") {
            std::string needs;
            for (const std::string& need : folder.needs) {
                needs += (needs.empty() ? "" : " and ") + need;
            }
            out << "Usage: " << name << " " << folder.synopsis
                << (folder.synopsis.empty() ? "" : " ") << "[DIR]\n"
                << "       " << name << " --help | --version\n\n"
                << folder.installedHelp << "\n"
                << "DIR is a " << folder.kind << " folder: one that holds " << needs << ".\n"
                << "Without DIR, " << name << " starts in the folder installed with it.\n"
                << "See " << name << "(6)." << std::endl;
            return 0;
        }
        if (arg == "--version") {
            out << name << " " << JOGO_VERSION << std::endl;
            return 0;
        }
        if (arg.empty() || arg[0] != '-' || among(folder.flags, arg)) {
            continue;
        }
        if (!among(folder.valued, optionOf(arg))) {
            return fail("unknown option: " + arg);
        }
        if (arg == optionOf(arg) && ++i >= argc) {
            return fail(arg + " needs a value");
        }
    }
    if (const int status =
            enterFolder(argc, argv, folder, ownFolder, callerFolder, eSeparator::Always, err)) {
        return status;
    }
    // The program reads its options alone, as the launcher handed them over.
    int kept = 1;
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
        const std::string arg = argv[i];
        if (!arg.empty() && arg[0] == '-') {
            argv[kept++] = argv[i];
            if (among(folder.valued, arg)) {
                argv[kept++] = argv[++i];
            }
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return kLaunchedGoOn;
}
