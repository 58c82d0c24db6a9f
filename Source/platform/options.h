#ifndef JOGO_OPTIONS_H
#define JOGO_OPTIONS_H

// A program's command line as one table: each option's name, the kind of
// value it takes, how it goes with the others and its help. From the table
// come the reading of the options (readOptions), the usage line and --help
// (usageLine, helpText), and what choosing the program's folder needs to know
// of them (programFolderOf: which options take a value, which name a file from
// the caller's folder, which enter a folder named beside them, the installed
// program's help).

#include "process.h"

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// The value an option takes: none, a time (SECONDS: "40", "12.5"), a file (FILE).
enum class eValue { Flag, Seconds, File };

// How an option goes with the others.
enum class eGoes {
    Together, // with any other of its kind: --watch, --start-at
    Alone,    // with none of Together nor another of Alone: --record, --replay
    With,     // only beside the option `with` names: --verify with --replay
    Anywhere, // beside anything: --help
};

struct Option {
    const char* name;  // "--start-at"; read as "--start-at 40" or "--start-at=40"
    const char* alias; // "-h", or null
    eValue value;
    int most;          // eValue::Seconds: the latest time there is, in seconds
    bool fromCaller;   // its value names a file from the folder the program was started in
    bool entersFolder; // beside it, a build tree's program enters a folder named
    eGoes goes;
    const char* with;          // eGoes::With: the option it needs
    const char* help;          // its lines in --help, '\n' between them
    const char* installedHelp; // its lines in the installed program's --help; null: none
};

struct OptionTable {
    const char* program; // "jogo": its lines begin so
    std::vector<Option> options;
    const char* helpBefore = "";          // --help's text before the options' lines
    const char* helpAfter = "";           // and after them
    const char* installedHelpBefore = ""; // the installed program's, before its options' lines
    const char* ignoredHint = nullptr;    // ProgramFolder::ignoredHint
};

// What the command line gave an option; by the option's name.
struct OptionValue {
    bool given = false;
    std::string text; // the value as given
    int ms = 0;       // eValue::Seconds: the time in ms
};
using OptionValues = std::map<std::string, OptionValue>;

// Reads the options of `table` from `argv`, up to "--"; any other argument
// is left alone. A later option of a name replaces an earlier one. Returns 0,
// or 2 after the fault and the usage line on `err`: a value missing ("jogo:
// --record needs a file") or bad ("jogo: --start-at needs seconds from 0 to
// 86400, such as 40 or 12.5, not 'x'"), or options that do not go together
// (eGoes), the first such fault found.
int readOptions(const OptionTable& table, int argc, char* argv[], OptionValues& values,
                std::ostream& err);

// "[--watch] [--start-at SECONDS] | --record FILE | --replay FILE [--verify]":
// the options of Together, then each of Alone with those that go with it.
std::string synopsis(const OptionTable& table);

// "usage: jogo " and the synopsis.
std::string usageLine(const OptionTable& table);

// --help's text after the usage line: helpBefore, one entry for each option
// ("  --start-at SECONDS  " and its help, continued 22 columns in), helpAfter.
std::string helpText(const OptionTable& table);

// The folder the program plays from, its options as `table` has them.
ProgramFolder programFolderOf(const OptionTable& table, const char* kind,
                              std::vector<std::string> needs);

// `table` with only the options `names` names, in the table's order.
OptionTable optionsNamed(const OptionTable& table, const std::vector<std::string>& names);

// Reads SECONDS: whole or decimal seconds with at most three decimals (ms),
// from 0 to `most`: "40", "12.5", "0.020". No sign, blank, exponent or bare
// dot. False, leaving `ms` alone, otherwise.
bool parseSeconds(const std::string& text, int most, int& ms);

#endif
