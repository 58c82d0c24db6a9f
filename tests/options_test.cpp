// jogo's table of options: both forms of each option, values missing or
// bad, options that do not go together, the usage line and help made from
// the table, and the manual page's OPTIONS beside it.

#include "jogooptions.h"
#include "options.h"
#include "playtest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: jogo [--watch] [--start-at SECONDS] | --record FILE | --replay FILE [--verify]\n";

struct Read {
    int status;
    std::string err;
    PlaytestOptions options;
};

Read read(std::vector<std::string> args) {
    args.insert(args.begin(), "jogo");
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(&a[0]);
    }
    Read r;
    std::ostringstream err;
    r.status = readPlaytestOptions(static_cast<int>(argv.size()), argv.data(), r.options, err);
    r.err = err.str();
    return r;
}

TEST(JogoOptions, EachOptionReadInBothFormsAndAnythingElseLeftAlone) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool watch, startAt;
        int startAtMs;
        const char *record, *replay;
        bool verify, help;
    } cases[] = {
        {"nothing", {}, false, false, 0, "", "", false, false},
        {"--watch", {"--watch"}, true, false, 0, "", "", false, false},
        {"--start-at apart", {"--start-at", "12.5"}, false, true, 12500, "", "", false, false},
        {"--start-at joined",
         {"--start-at=40", "--watch"},
         true,
         true,
         40000,
         "",
         "",
         false,
         false},
        {"the later --start-at",
         {"--start-at=1", "--start-at", "2"},
         false,
         true,
         2000,
         "",
         "",
         false,
         false},
        {"--record apart", {"--record", "r.txt"}, false, false, 0, "r.txt", "", false, false},
        {"--record joined", {"--record=r.txt"}, false, false, 0, "r.txt", "", false, false},
        {"--replay and --verify",
         {"--verify", "--replay=p.txt"},
         false,
         false,
         0,
         "",
         "p.txt",
         true,
         false},
        {"an empty file apart is none", {"--record", ""}, false, false, 0, "", "", false, false},
        {"-h and --help", {"-h"}, false, false, 0, "", "", false, true},
        {"unknown and folders left alone",
         {"-x", "mystage", "--watch=1", "--recordx"},
         false,
         false,
         0,
         "",
         "",
         false,
         false},
        {"nothing after --", {"--", "--watch"}, false, false, 0, "", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = read(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.options.watch, c.watch);
        EXPECT_EQ(r.options.startAt, c.startAt);
        EXPECT_EQ(r.options.startAtMs, c.startAtMs);
        EXPECT_EQ(r.options.record, c.record);
        EXPECT_EQ(r.options.replay, c.replay);
        EXPECT_EQ(r.options.verify, c.verify);
        EXPECT_EQ(r.options.help, c.help);
    }
}

TEST(JogoOptions, AMissingOrBadValueOrAClashIsOneLineTheUsageAndStatus2) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {"--start-at at the end", {"--watch", "--start-at"}, "--start-at needs a time in seconds"},
        {"--start-at's value bad",
         {"--start-at", "4e1"},
         "--start-at needs seconds from 0 to 86400, such as 40 or 12.5, not '4e1'"},
        {"--start-at= empty",
         {"--start-at="},
         "--start-at needs seconds from 0 to 86400, such as 40 or 12.5, not ''"},
        {"past the latest",
         {"--start-at=86400.001"},
         "--start-at needs seconds from 0 to 86400, such as 40 or 12.5, not '86400.001'"},
        {"--record at the end", {"--record"}, "--record needs a file"},
        {"--replay= empty", {"--replay="}, "--replay needs a file"},
        {"--verify alone", {"--verify"}, "--verify goes with --replay FILE"},
        {"--verify with --record",
         {"--record", "r", "--verify"},
         "--verify goes with --replay FILE"},
        {"two runs", {"--record=r", "--replay=p"}, "--record and --replay do not go together"},
        {"a replay and --watch",
         {"--replay", "p", "--watch"},
         "--record and --replay go with no --watch or --start-at"},
        {"a recording and --start-at",
         {"--start-at", "3", "--record", "r"},
         "--record and --replay go with no --watch or --start-at"},
        {"the first fault in order",
         {"--start-at", "x", "--record"},
         "--start-at needs seconds from 0 to 86400, such as 40 or 12.5, not 'x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = read(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("jogo: ") + c.line + "\n" + kUsage);
    }
}

// The table's form, on a table of its own: the synopsis's groups, the help's
// columns, and what choosing a folder learns of the options.
TEST(OptionTableForm, UsageHelpAndFolderListsComeFromTheTable) {
    const OptionTable table{"prog",
                            {
                                {"--fast", nullptr, eValue::Flag, 0, false, true, eGoes::Together,
                                 nullptr, "go fast", nullptr},
                                {"--in", nullptr, eValue::File, 0, true, false, eGoes::Alone,
                                 nullptr, "read FILE\nwhole", "read FILE"},
                                {"--quiet", "-q", eValue::Flag, 0, false, false, eGoes::With,
                                 "--in", "say nothing", nullptr},
                                {"--a-very-long-option", nullptr, eValue::Seconds, 9, false, true,
                                 eGoes::Together, nullptr, "long", nullptr},
                            },
                            "Before.\n",
                            "After.\n",
                            "Installed.\n",
                            "HINT"};
    EXPECT_EQ(usageLine(table),
              "usage: prog [--fast] [--a-very-long-option SECONDS] | --in FILE [-q, --quiet]");
    EXPECT_EQ(helpText(table), "Before.\n"
                               "  --fast              go fast\n"
                               "  --in FILE           read FILE\n"
                               "                      whole\n"
                               "  -q, --quiet         say nothing\n"
                               "  --a-very-long-option SECONDS  long\n"
                               "After.\n");
    const ProgramFolder folder = programFolderOf(table, "test", {"data/x"});
    EXPECT_EQ(folder.flags, (std::vector<std::string>{"--fast", "--quiet"}));
    EXPECT_EQ(folder.valued, (std::vector<std::string>{"--in", "--a-very-long-option"}));
    EXPECT_EQ(folder.paths, (std::vector<std::string>{"--in"}));
    EXPECT_EQ(folder.entering, (std::vector<std::string>{"--fast", "--a-very-long-option"}));
    EXPECT_STREQ(folder.ignoredHint, "HINT");
    EXPECT_EQ(folder.installedHelp, "Installed.\n  --in FILE           read FILE\n");
    const OptionTable alone = optionsNamed(table, {"--quiet", "--in"});
    EXPECT_EQ(usageLine(alone), "usage: prog --in FILE [-q, --quiet]");
}

// An option as the manual page's OPTIONS heads its entry.
std::string roffTag(const Option& o) {
    const auto roff = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            out += c == '-' ? "\\-" : std::string(1, c);
        }
        return out;
    };
    if (o.alias != nullptr) {
        return ".BR " + roff(o.alias) + " \", \" " + roff(o.name);
    }
    if (o.value == eValue::Flag) {
        return ".B " + roff(o.name);
    }
    return ".BI " + roff(o.name) + " \" " + (o.value == eValue::Seconds ? "SECONDS" : "FILE") +
           "\"";
}

TEST(JogoOptions, TheManualPageListsTheTablesOptionsInItsOrder) {
    std::ifstream page(JOGO_SOURCE_DIR "/packaging/jogo.6.in");
    ASSERT_TRUE(page.is_open());
    std::vector<std::string> tags;
    bool inOptions = false;
    bool tagNext = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind(".SH", 0) == 0) {
            inOptions = line == ".SH OPTIONS";
        } else if (inOptions && tagNext) {
            tags.push_back(line);
        }
        tagNext = inOptions && line == ".TP";
    }
    // DIR first; the launcher's own --version and -- last.
    std::vector<std::string> expected{".I DIR"};
    for (const Option& o : jogoOptions().options) {
        expected.push_back(roffTag(o));
    }
    expected.insert(expected.end(), {".B \\-\\-version", ".B \\-\\-"});
    EXPECT_EQ(tags, expected);
}

TEST(JogoOptions, TheHelpHasAnEntryForEachOptionOfTheTable) {
    const std::string help = helpText(jogoOptions());
    size_t from = 0;
    for (const Option& o : jogoOptions().options) {
        SCOPED_TRACE(o.name);
        const std::string head = std::string("\n  ") + (o.alias != nullptr ? o.alias : o.name);
        const size_t at = help.find(head, from);
        ASSERT_NE(at, std::string::npos) << help;
        from = at + 1;
    }
}

} // namespace
