/*
 * Reads a command line against a table of options and writes from that same table the usage line,
 * the help and the option lists a ProgramFolder holds, so a change to an entry reaches all of
 * them. readOptions fills an OptionValues map keyed by option name, parses times with
 * parseSeconds, and looks for options that do not go together once the arguments are read. The
 * text side is built from label: synopsis and the help entries use it, and usageLine puts the
 * program's name before the synopsis. No state is kept between calls; what was read lives in the
 * caller's map.
 */
#include "options.h"

#include <ostream>

namespace {

const char* placeholder(eValue value) {
    return value == eValue::Seconds ? "SECONDS" : value == eValue::File ? "FILE" : "";
}

// "--start-at SECONDS", "-h, --help": the option as its help names it.
std::string label(const Option& o) {
    std::string out = o.alias != nullptr ? std::string(o.alias) + ", " + o.name : o.name;
    return o.value == eValue::Flag ? out : out + " " + placeholder(o.value);
}

// Given, and with a value that counts: an empty file name is none.
bool present(const Option& o, const OptionValues& values) {
    // find rather than operator[], as the map is const here and an option that was not on the
    // command line may have no entry.
    const auto found = values.find(o.name);
    return found != values.end() && found->second.given &&
           (o.value != eValue::File || !found->second.text.empty());
}

// The names of the options that go `goes`, joined by `between`.
std::string namesOf(const OptionTable& table, eGoes goes, const char* between) {
    std::string out;
    for (const Option& o : table.options) {
        if (o.goes == goes) {
            out += (out.empty() ? "" : between) + std::string(o.name);
        }
    }
    return out;
}

// The first pair of options given that do not go together; empty when none.
std::string clash(const OptionTable& table, const OptionValues& values) {
    for (const Option& o : table.options) {
        if (o.goes == eGoes::With && present(o, values)) {
            bool withIt = false;
            // Holds the bare name until the option it names is found, then its label, so the
            // message can show the value that one takes too. A name the table lacks is never
            // present, so the clash is reported with the bare name.
            std::string needed = o.with;
            for (const Option& other : table.options) {
                if (needed == other.name) {
                    withIt = present(other, values);
                    needed = label(other);
                }
            }
            if (!withIt) {
                return std::string(o.name) + " goes with " + needed;
            }
        }
    }
    int alone = 0;
    bool together = false;
    for (const Option& o : table.options) {
        alone += o.goes == eGoes::Alone && present(o, values) ? 1 : 0;
        together = together || (o.goes == eGoes::Together && present(o, values));
    }
    // The message lists all the Alone options of the table, not just the ones given.
    if (alone > 1) {
        return namesOf(table, eGoes::Alone, " and ") + " do not go together";
    }
    if (alone > 0 && together) {
        // A run is recorded and replayed whole, from the stage's start.
        return namesOf(table, eGoes::Alone, " and ") + " go with no " +
               namesOf(table, eGoes::Together, " or ");
    }
    return "";
}

} // namespace

// Reads digits, then optionally a point and one to three decimals, into milliseconds: "12.5" gives
// 12 * 1000 + 500 = 12500. A sign, a space, ".5" and "12." are refused. `ms` is written only on
// success, and `most` * 1000 must fit an int for the last cast to hold.
bool parseSeconds(const std::string& text, int most, int& ms) {
    long long whole = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + (text[i] - '0');
        // Checked at each digit, so a long row of digits is refused before it can overflow.
        if (whole > most) {
            return false;
        }
    }
    if (i == 0) {
        return false;
    }
    long long thousandths = 0;
    if (i < text.size()) {
        if (text[i] != '.' || i + 1 == text.size() || text.size() - (i + 1) > 3) {
            return false;
        }
        // The first decimal counts hundreds of milliseconds, the next tens, the last ones: ".25"
        // is 2 * 100 + 5 * 10 = 250.
        int scale = 100;
        for (++i; i < text.size(); ++i, scale /= 10) {
            if (text[i] < '0' || text[i] > '9') {
                return false;
            }
            thousandths += (text[i] - '0') * scale;
        }
    }
    const long long total = whole * 1000 + thousandths;
    // The whole part alone may equal `most`, so the decimals are checked here: with 40 as the
    // most, "40" passes and "40.5" does not.
    if (total > static_cast<long long>(most) * 1000) {
        return false;
    }
    ms = static_cast<int>(total);
    return true;
}

// Returns 0, or 2 after writing the fault and the usage line to `err`. Values read before a fault
// stay in `values`. When an option with a value is repeated, the last one counts.
int readOptions(const OptionTable& table, int argc, char* argv[], OptionValues& values,
                std::ostream& err) {
    const auto fault = [&table, &err](const std::string& line) {
        err << table.program << ": " << line << "\n" << usageLine(table) << std::endl;
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            break;
        }
        for (const Option& o : table.options) {
            const std::string name = o.name;
            if (o.value == eValue::Flag) {
                if (arg == name || (o.alias != nullptr && arg == o.alias)) {
                    values[name].given = true;
                }
                continue;
            }
            // The "=" is part of the match, so an option whose name merely begins with this one is
            // not taken for it.
            const bool joined = arg.rfind(name + "=", 0) == 0;
            if (arg != name && !joined) {
                continue;
            }
            const std::string value = joined ? arg.substr(name.size() + 1) : "";
            const char* wanted = o.value == eValue::Seconds ? "a time in seconds" : "a file";
            // An empty joined time passes here and is refused by parseSeconds below, which wants
            // at least one digit.
            if ((!joined && i + 1 >= argc) ||
                (joined && o.value == eValue::File && value.empty())) {
                return fault(name + " needs " + wanted);
            }
            OptionValue& got = values[name];
            // Steps over the next argument, so it is taken as the value whatever it looks like,
            // even "--" or another option's name.
            got.text = joined ? value : argv[++i];
            if (o.value == eValue::Seconds && !parseSeconds(got.text, o.most, got.ms)) {
                return fault(name + " needs seconds from 0 to " + std::to_string(o.most) +
                             ", such as 40 or 12.5, not '" + got.text + "'");
            }
            got.given = true;
            break;
        }
        // Anything else is left alone, as the game always has: installed,
        // the program turned down what it does not know before it got here.
    }
    // Only after the loop, so the order in which options are given does not matter.
    const std::string clashing = clash(table, values);
    return clashing.empty() ? 0 : fault(clashing);
}

// Together options come first in brackets, then the Alone ones after bars, with their With options
// behind them: "[--a] | --b FILE [--c]". Options that go Anywhere are left out.
std::string synopsis(const OptionTable& table) {
    std::string together;
    std::string alone;
    for (const Option& o : table.options) {
        if (o.goes == eGoes::Together) {
            together += (together.empty() ? "[" : " [") + label(o) + "]";
        } else if (o.goes == eGoes::Alone) {
            alone += " | " + label(o);
            for (const Option& with : table.options) {
                if (with.goes == eGoes::With && std::string(with.with) == o.name) {
                    alone += " [" + label(with) + "]";
                }
            }
        }
    }
    // With no Together option the text would begin with " | ", three characters that are cut off.
    return together.empty() && !alone.empty() ? alone.substr(3) : together + alone;
}

std::string usageLine(const OptionTable& table) {
    return std::string("usage: ") + table.program + " " + synopsis(table);
}

namespace {

// The options' entries of a help: "  " and the label in 20 columns, then the
// text, its further lines 22 columns in.
std::string entries(const OptionTable& table, bool installed) {
    constexpr size_t kTextColumn = 22;
    std::string out;
    for (const Option& o : table.options) {
        const char* text = installed ? o.installedHelp : o.help;
        if (text == nullptr) {
            continue;
        }
        std::string line = "  " + label(o);
        // A label too long for its column still gets two spaces. The test also keeps the unsigned
        // subtraction from wrapping round to a huge count.
        line += std::string(line.size() + 2 > kTextColumn ? 2 : kTextColumn - line.size(), ' ');
        for (const char* c = text; *c != '\0'; ++c) {
            line += *c;
            if (*c == '\n') {
                line += std::string(kTextColumn, ' ');
            }
        }
        out += line + "\n";
    }
    return out;
}

} // namespace

std::string helpText(const OptionTable& table) {
    return table.helpBefore + entries(table, false) + table.helpAfter;
}

// The result keeps the table's order, not that of `names`, along with the table's other fields.
// Names the table lacks are passed over.
OptionTable optionsNamed(const OptionTable& table, const std::vector<std::string>& names) {
    OptionTable out = table;
    out.options.clear();
    for (const Option& o : table.options) {
        for (const std::string& name : names) {
            if (name == o.name) {
                out.options.push_back(o);
            }
        }
    }
    return out;
}

ProgramFolder programFolderOf(const OptionTable& table, const char* kind,
                              std::vector<std::string> needs) {
    ProgramFolder folder{table.program, kind, std::move(needs), {}};
    for (const Option& o : table.options) {
        // Flags that go Anywhere are in neither list, while options with a value are listed
        // wherever they go.
        if (o.value == eValue::Flag && o.goes != eGoes::Anywhere) {
            folder.flags.emplace_back(o.name);
        } else if (o.value != eValue::Flag) {
            folder.valued.emplace_back(o.name);
        }
        if (o.fromCaller) {
            folder.paths.emplace_back(o.name);
        }
        if (o.entersFolder) {
            folder.entering.emplace_back(o.name);
        }
    }
    folder.ignoredHint = table.ignoredHint;
    folder.synopsis = synopsis(table);
    folder.installedHelp = table.installedHelpBefore + entries(table, true);
    return folder;
}
