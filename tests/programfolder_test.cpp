// Where a program plays from where no launcher script chose the folder: on
// Windows always (the folder on its command line, or its own), in a build
// tree beside --watch or --start-at; the launcher's checks and lines; one line
// naming what the game did not use.

#include "desktop/programfolder.h"
#include "files.h"
#include "jogooptions.h"
#include "process.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A marker for the hint text. The expected lines end with it after the ignored arguments, so the
// cases pin where the hint goes and not its wording.
const char* const kHint = "HINT";

// The fields in order: the name that starts each message, the kind of folder it speaks of, the
// files a folder must hold, the options that take a value, an empty list, then the options that
// make a folder count, and the hint. --start-at stands in both option lists, as it does both.
ProgramFolder stageFolder() {
    return {"jogo", "stage", {"data/fase1.txt"}, {"--start-at"}, {}, {"--watch", "--start-at"},
            kHint};
}

// enterNamedFolder changes folder where --watch or --start-at is among the arguments; with
// neither, it names the arguments it ignored and still returns 0. A folder it refuses gives 1, a
// line on the stream, and the working folder as it was. The value after --start-at is skipped, so
// --start-at mystage stays put while mystage/ --start-at 40 goes in.
TEST(ProgramFolder, ANamedFolderIsEnteredBesideTheOptionsThatTakeOne) {
    const std::string longName(100, 'n');
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
        std::string entered; // the working folder after, below the scratch folder
    } cases[] = {
        {"--watch and a folder", {"--watch", "mystage"}, 0, "", "mystage"},
        {"the folder first", {"mystage/", "--start-at", "40"}, 0, "", "mystage"},
        {"--start-at joined", {"--start-at=1.5", "mystage"}, 0, "", "mystage"},
        {"the value of --start-at is no folder", {"--start-at", "mystage"}, 0, "", ""},
        {"a folder after --", {"--watch", "--", "-odd"}, 0, "", "-odd"},
        {"options alone", {"--watch", "--start-at", "3"}, 0, "", ""},
        {"the help", {"--help"}, 0, "", ""},
        {"no such folder", {"--watch", "nowhere"}, 1, "jogo: no such folder: nowhere\n", ""},
        {"a file",
         {"--watch", "mystage/data/fase1.txt"},
         1,
         "jogo: not a folder: mystage/data/fase1.txt\n",
         ""},
        {"a stage's data folder",
         {"--watch", "mystage/data"},
         1,
         "jogo: not a stage folder, missing file: mystage/data/data/fase1.txt\n",
         ""},
        {"two folders",
         {"--watch", "mystage", "--", "-odd"},
         1,
         "jogo: one folder at most, got 2 arguments (see jogo --help)\n",
         ""},
        // Without the options, the game reads no argument: it says so once.
        {"a folder alone", {"mystage"}, 0, "jogo: ignored 'mystage': HINT\n", ""},
        {"unknown options", {"-x", "--watch-me"}, 0, "jogo: ignored '-x' '--watch-me': HINT\n", ""},
        {"an unknown option beside --watch",
         {"--watch", "-x"},
         0,
         "jogo: ignored '-x': HINT\n",
         ""},
        {"control bytes and a long name",
         {"a\tb\x1b", longName},
         0,
         "jogo: ignored 'a\\x09b\\x1b' '" + std::string(80, 'n') + "...': HINT\n",
         ""},
        {"many",
         {"1", "2", "3", "4", "5", "6"},
         0,
         "jogo: ignored '1' '2' '3' '4' and 2 more: HINT\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::filesystem::create_directories("mystage/data");
        std::filesystem::create_directories("-odd/data");
        std::ofstream("mystage/data/fase1.txt") << "x";
        std::ofstream("-odd/data/fase1.txt") << "x";
        std::vector<std::string> args = c.args;
        // The name goes in before a pointer is taken: an insert moves the strings, and short ones
        // may keep their characters inside the string object, so earlier pointers would dangle.
        args.insert(args.begin(), "jogo");
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        std::ostringstream err;
        EXPECT_EQ(enterNamedFolder(static_cast<int>(argv.size()), argv.data(), stageFolder(), err),
                  c.status);
        EXPECT_EQ(err.str(), c.err);
        // An empty name means the folder was not changed. equivalent compares the folders
        // themselves and not their spelling, so a scratch path that goes through a link still
        // matches.
        const std::filesystem::path expected = c.entered.empty()
                                                   ? std::filesystem::path(dir.path())
                                                   : std::filesystem::path(dir.path()) / c.entered;
        EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), expected))
            << std::filesystem::current_path();
        std::filesystem::current_path(dir.path()); // for the scratch folder's removal
    }
}

TEST(ProgramFolder, WithoutAHintNothingIsSaidOfArguments) {
    ScratchDir dir;
    // Four fields are given, so the hint is empty and no option makes a folder count. The argument
    // somewhere is then neither entered nor reported, and the status is 0 though the test made no
    // such folder.
    ProgramFolder demo{"jogo-demo", "demo", {"data/test.png"}, {}};
    std::string a = "jogo-demo", b = "somewhere";
    char* argv[] = {a.data(), b.data()};
    std::ostringstream err;
    EXPECT_EQ(enterNamedFolder(2, argv, demo, err), 0);
    EXPECT_EQ(err.str(), "");
}

// One byte is enough for these tests, which need the file to be there and not to hold a stage. The
// parent folder must exist: ofstream makes none, and a failure to open goes unreported here.
void writeFile(const std::string& path) {
    std::ofstream(path) << "x";
}

// `args` after the program's name, as main gets them.
struct CommandLine {
    // Brings args to its full length before taking pointers into it; growing it later would leave
    // argv pointing at moved strings. Given --watch alone, args holds 2 strings, argv 3 pointers,
    // and argc is 2.
    explicit CommandLine(const std::vector<std::string>& given) : args(given) {
        args.insert(args.begin(), "jogo");
        for (std::string& a : args) {
            argv.push_back(&a[0]);
        }
        // By the C convention argv[argc] is null, which code walking the list without argc needs.
        // argc is counted from args so that this entry is left out.
        argv.push_back(nullptr);
        argc = static_cast<int>(args.size());
    }
    // A copy's argv would still point into the first object's strings.
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;
    std::vector<std::string> args;
    std::vector<char*> argv; // into args
    int argc = 0;
};

// Two files are asked for, so that the cases can show one line for each file lacking, in this
// order.
const ProgramFolder kStage{
    "jogo", "stage", {"data/fase1.txt", "data/pc_1.txt"}, {"--start-at"}, {}};

// enterProgramFolder takes a named folder whether or not an option stands beside it, unlike
// enterNamedFolder, and falls back on own when none is named. --start-at stage still means own,
// since stage is the option's value.
TEST(ProgramFolder, EntersTheNamedFolderOrItsOwnAfterTheLaunchersChecks) {
    ScratchDir dir;
    // own/ and stage/ are whole stages; half/ lacks its player file; file is
    // no folder.
    for (const char* folder : {"own", "stage", "half", "stage/data", "own/data", "half/data"}) {
        // mkdir makes one level at a time, which is why the list names stage before stage/data.
        mkdir(folder, 0755);
    }
    for (const char* file : {"own/data/fase1.txt", "own/data/pc_1.txt", "stage/data/fase1.txt",
                             "stage/data/pc_1.txt", "half/data/fase1.txt", "file"}) {
        writeFile(file);
    }
    const std::string own = dir.path() + "/own";
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* entered; // the working folder after, relative to the scratch one
        const char* err;
    } cases[] = {
        {"no folder: its own", {}, 0, "own", ""},
        {"options only", {"--watch", "--start-at", "40"}, 0, "own", ""},
        {"an option's value is not a folder", {"--start-at", "stage"}, 0, "own", ""},
        {"a folder", {"stage"}, 0, "stage", ""},
        {"a folder among options", {"--watch", "stage", "--start-at=3"}, 0, "stage", ""},
        {"after --, a folder that looks like an option", {"--", "stage/"}, 0, "stage", ""},
        {"missing", {"nowhere"}, 1, "", "jogo: no such folder: nowhere\n"},
        {"not a folder", {"file"}, 1, "", "jogo: not a folder: file\n"},
        {"each file it lacks",
         {"half"},
         1,
         "",
         "jogo: not a stage folder, missing file: half/data/pc_1.txt\n"},
        {"an empty folder lacks both",
         {"own/data"},
         1,
         "",
         "jogo: not a stage folder, missing file: own/data/data/fase1.txt\n"
         "jogo: not a stage folder, missing file: own/data/data/pc_1.txt\n"},
        {"two folders",
         {"stage", "own"},
         1,
         "",
         "jogo: one folder at most, got 2 arguments (see jogo --help)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this guard, the folder entered by one case would be where the next one looks for
        // stage or half.
        WorkingFolderChange back; // each case starts in the scratch folder
        std::string why;
        ASSERT_TRUE(back.enter(".", why)) << why;
        CommandLine line(c.args);
        std::ostringstream err;
        EXPECT_EQ(enterProgramFolder(line.argc, line.argv.data(), kStage, own, err), c.status);
        EXPECT_EQ(err.str(), c.err);
        // A refused folder must leave the working folder untouched, so entered counts with status
        // 0 alone.
        EXPECT_EQ(workingFolder(), c.status == 0 ? dir.path() + "/" + c.entered : dir.path());
    }
}

// Where no launcher script chooses the folder (Windows), the program enters
// the stage's folder itself: a replay named on the command line still means
// the file beside the caller.
TEST(ProgramFolder, AReplaysNameMeansTheFileWhereTheProgramWasStarted) {
    ScratchDir dir;
    const std::string here = workingFolder();
    std::ofstream("data/fase1.txt") << "x";
    // The positions matter to the checks below: argv[2] is a value on its own, argv[3] one joined
    // with =, argv[5] a number and argv[7] a path already absolute. The closing . is the folder.
    std::vector<std::string> args{"jogo",       "--replay", "run.txt",  "--record=sub/r.txt",
                                  "--start-at", "3",        "--replay", "/abs/run.txt",
                                  "."};
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(&a[0]);
    }
    // The last list picks, among the options with a value, those whose value is a file. --start-at
    // is left out of it, so its 3 is not turned into a path.
    const ProgramFolder stage{"jogo",
                              "stage",
                              {"data/fase1.txt"},
                              {"--start-at", "--replay", "--record"},
                              {"--record", "--replay"}};
    std::ostringstream err;
    ASSERT_EQ(enterProgramFolder(static_cast<int>(argv.size()), argv.data(), stage, ".", err), 0)
        << err.str();
    // Read back through argv and not args: the full path is longer than the name it replaces, so
    // the entry may point to another string.
    EXPECT_EQ(std::string(argv[2]), here + "/run.txt");
    EXPECT_EQ(std::string(argv[3]), "--record=" + here + "/sub/r.txt");
    EXPECT_EQ(std::string(argv[5]), "3") << "not a file";
    EXPECT_EQ(std::string(argv[7]), "/abs/run.txt");
}

// Installed, the program reads the whole command line as the launcher
// script once did, with jogo's own table: the same lines, the same statuses,
// and once in the folder, its options alone for the game.
TEST(ProgramFolder, InstalledTheProgramSaysWhatTheLauncherSaid) {
    ScratchDir dir;
    for (const char* folder : {"own/data", "stage/data", "half/data", "-dashed/data"}) {
        std::filesystem::create_directories(folder);
    }
    for (const char* file :
         {"own/data/fase1.txt", "own/data/pc_1.txt", "stage/data/fase1.txt", "stage/data/pc_1.txt",
          "half/data/pc_1.txt", "-dashed/data/fase1.txt", "-dashed/data/pc_1.txt"}) {
        writeFile(file);
    }
    // The start of the help. The cases join it to dirLines with a gap of three dots, which lets
    // the text between them change without touching this test.
    const std::string usage =
        "Usage: jogo [--watch] [--start-at SECONDS] | --record FILE | --replay FILE [--verify] "
        "[DIR]\n       jogo --help | --version\n\nPlays jogo: the installed stage, or your own "
        "stage in DIR.\n";
    const std::string dirLines =
        "\nDIR is a stage folder: one that holds data/fase1.txt and data/pc_1.txt.\n"
        "Without DIR, jogo starts in the folder installed with it.\nSee jogo(6).\n";
    const std::string seeHelp = " (see jogo --help)\n";
    // Where two arguments would each end the program, the first one decides: stage --help -x
    // prints the help with status 0, while -x --help is refused at -x with status 1. The help also
    // leaves the named folder unentered. With -1 the game goes on, with the arguments in left.
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out; // the help: its start and its end
        std::string err;
        const char* entered;           // below the scratch folder
        std::vector<std::string> left; // the arguments the game gets
    } cases[] = {
        {"the help", {"stage", "--help", "-x"}, 0, usage + "..." + dirLines, "", "", {}},
        {"-h", {"-h"}, 0, usage + "..." + dirLines, "", "", {}},
        {"the version", {"--version"}, 0, "jogo " JOGO_VERSION "\n", "", "", {}},
        {"unknown option", {"-x", "--help"}, 1, "", "jogo: unknown option: -x" + seeHelp, "", {}},
        {"a lone dash", {"-"}, 1, "", "jogo: unknown option: -" + seeHelp, "", {}},
        {"a flag with a value",
         {"--watch=1"},
         1,
         "",
         "jogo: unknown option: --watch=1" + seeHelp,
         "",
         {}},
        {"a value missing",
         {"--watch", "--record"},
         1,
         "",
         "jogo: --record needs a value" + seeHelp,
         "",
         {}},
        {"two folders",
         {"stage", "--", "own"},
         1,
         "",
         "jogo: one folder at most, got 2 arguments" + seeHelp,
         "",
         {}},
        {"no such folder", {"nowhere"}, 1, "", "jogo: no such folder: nowhere\n", "", {}},
        {"a folder ending in /, named as the launcher did",
         {"half/"},
         1,
         "",
         "jogo: not a stage folder, missing file: half//data/fase1.txt\n",
         "",
         {}},
        {"its own folder, the options passed on",
         {"--watch", "--start-at", "stage"},
         -1,
         "",
         "",
         "own",
         {"--watch", "--start-at", "stage"}},
        {"a folder among the options, a replay from the caller's folder",
         {"--replay", "run.txt", "stage", "--verify", "--record=sub/r.txt"},
         -1,
         "",
         "",
         "stage",
         {"--replay", "/caller/run.txt", "--verify", "--record=/caller/sub/r.txt"}},
        {"a bad value is the game's to judge",
         {"--start-at=x", "stage"},
         -1,
         "",
         "",
         "stage",
         {"--start-at=x"}},
        {"after --, a folder named like an option",
         {"--watch", "--", "-dashed"},
         -1,
         "",
         "",
         "-dashed",
         {"--watch"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingFolderChange back;
        std::string why;
        ASSERT_TRUE(back.enter(".", why)) << why;
        CommandLine line(c.args);
        // References, since the call takes the folder and the -- out of the list and lowers argc:
        // --watch -- -dashed goes in with argc 4 and comes back with 2.
        std::vector<char*>& argv = line.argv;
        int& argc = line.argc;
        std::ostringstream out, err;
        // /caller is not made by the test: it is put before relative file names, run.txt becoming
        // /caller/run.txt.
        EXPECT_EQ(enterLaunchedFolder(argc, argv.data(), jogoFolder(), dir.path() + "/own",
                                      "/caller", out, err),
                  c.status);
        const size_t cut = c.out.find("...");
        if (cut == std::string::npos) {
            EXPECT_EQ(out.str(), c.out);
        } else {
            EXPECT_EQ(out.str().substr(0, cut), c.out.substr(0, cut));
            const std::string end = c.out.substr(cut + 3);
            // The sizes are compared first because the subtraction is unsigned: with a short
            // output it would wrap and substr would throw, instead of the check failing with the
            // text shown.
            EXPECT_TRUE(out.str().size() > end.size() &&
                        out.str().substr(out.str().size() - end.size()) == end)
                << out.str();
        }
        EXPECT_EQ(err.str(), c.err);
        // The folders are compared as strings, so an empty name must add no slash.
        const std::string entered = *c.entered == 0 ? "" : std::string("/") + c.entered;
        EXPECT_EQ(workingFolder(), dir.path() + entered);
        if (c.status == kLaunchedGoOn) {
            EXPECT_EQ(std::vector<std::string>(argv.begin() + 1, argv.begin() + argc), c.left);
            // Taking arguments out has to bring the closing null forward with the rest.
            EXPECT_EQ(argv[argc], nullptr);
        }
    }
}

TEST(ProgramFolder, InstalledTheDemosHelpIsTheLaunchers) {
    // With an empty option list the usage line goes straight from the name to [DIR], and nothing
    // stands between the description and the lines about DIR.
    const OptionTable none{"jogo-demo", {}, "", "", "Runs the demo.\nAny key ends it.\n"};
    const ProgramFolder demo = programFolderOf(none, "demo", {"data/test.png", "data/pr.png"});
    std::string a = "jogo-demo", b = "--help";
    char* argv[] = {a.data(), b.data(), nullptr};
    int argc = 2;
    std::ostringstream out, err;
    // The help is answered without entering a folder, so no scratch folder is set up here and .
    // serves for both folders.
    EXPECT_EQ(enterLaunchedFolder(argc, argv, demo, ".", ".", out, err), 0);
    EXPECT_EQ(out.str(), "Usage: jogo-demo [DIR]\n"
                         "       jogo-demo --help | --version\n"
                         "\n"
                         "Runs the demo.\n"
                         "Any key ends it.\n"
                         "\n"
                         "DIR is a demo folder: one that holds data/test.png and data/pr.png.\n"
                         "Without DIR, jogo-demo starts in the folder installed with it.\n"
                         "See jogo-demo(6).\n");
    EXPECT_EQ(err.str(), "");
}

} // namespace
