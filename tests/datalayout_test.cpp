/*
 * Checks the data-file layouts from two sides. The first test runs readFields over short texts
 * with a field table of its own and looks at the answer, the values and the byte offsets the
 * reader reports. The second turns each of the game's layouts into text, one line per field, and
 * compares that with what the Python asset tool prints for the same name. Field order counts in
 * both: it numbers the values in the first and orders the lines in the second.
 */
#include "child.h"
#include "datalayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

TEST(DataLayout, ReadFieldsReadsEachByItsKindAndStopsAtTheFirstFault) {
    static constexpr DataField kFields[] = {
        {"name", eValueKind::FileName, "the name"},
        {"word", eValueKind::Word, "the word"},
        {"count", eValueKind::Number, "the count"},
        {"ms", eValueKind::Milliseconds, "the time"},
    };
    const struct {
        const char* name;
        const char* text;
        TokenReader::eToken answer;
        // A byte offset into text. After a fault it is the start of the bad word: the second x of
        // "data/a.png x x 40" is at 13. When the text runs out it is just past the last word, so
        // "data/a.png x 3" and a newline give 14, not the full length 15.
        size_t atHand; // the reader's token at hand afterwards
    } cases[] = {
        {"all read", "data/a.png 12 -3 +40", TokenReader::eRead, 17},
        {"a word where a number is due", "data/a.png x x 40", TokenReader::eMalformed, 13},
        {"a time with a unit", "data/a.png x 3 40ms", TokenReader::eRead, 15},
        {"ends before the last", "data/a.png x 3\n", TokenReader::eMissing, 14},
        {"empty", "", TokenReader::eMissing, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TokenReader reader("t.txt", c.text);
        FieldValues values;
        EXPECT_EQ(readFields(reader, kFields, values), c.answer);
        EXPECT_EQ(reader.tokenStart(), c.atHand);
    }

    TokenReader reader("t.txt", "  data/a.png\tstraight\n-3 250");
    FieldValues values;
    // Mixed white space shifts the starts: two leading spaces put the name at 2, the tab at 12
    // puts the next word at 13.
    ASSERT_EQ(readFields(reader, kFields, values), TokenReader::eRead);
    EXPECT_EQ(values.word(0), "data/a.png");
    EXPECT_EQ(values.start(0), 2u);
    EXPECT_EQ(values.word(1), "straight");
    EXPECT_EQ(values.start(1), 13u);
    EXPECT_EQ(values.number(2), -3);
    EXPECT_EQ(values.number(3), 250);
    EXPECT_EQ(values.start(3), 25u);
}

const char* kindName(eValueKind kind) {
    // There is no default, so a compiler that checks switches over enums can point out a new kind
    // here.
    switch (kind) {
    case eValueKind::Word:
        return "Word";
    case eValueKind::Number:
        return "Number";
    case eValueKind::Milliseconds:
        return "Milliseconds";
    case eValueKind::FileName:
        break;
    }
    return "FileName";
}

// A layout a field a line, as the asset tool's describe() writes what it read.
std::string described(const std::string& name, const DataLayout& layout) {
    std::string out;
    auto add = [&](const char* part, const DataField& f) {
        out += name + " " + part + " " + f.key + " " + kindName(f.kind) + " " + f.shown + "\n";
    };
    for (const DataField& f : layout.head) {
        add("head", f);
    }
    add("count", layout.count);
    for (const DataField& f : layout.record) {
        add("record", f);
    }
    return out;
}

// The asset tool reads Header/datalayout.h with patterns, not a compiler: it
// must see every layout as the readers do, or it writes files they misread.
TEST(DataLayout, TheAssetToolReadsTheLayoutsTheReadersRead) {
    // Python finds the assets package through the working directory, hence the cd. Standard error
    // is merged in so that a failed run shows its traceback in the assertion.
    const std::string command =
        "cd '" JOGO_SOURCE_DIR "/tools' && PYTHONDONTWRITEBYTECODE=1 python3 -c "
        "'from assets import gamedefs; print(gamedefs.data_layouts().describe(), end=\"\")' 2>&1";
    int status = -1;
    const std::string tool = commandOutput(command, status);
    ASSERT_EQ(status, 0) << tool;

    const struct {
        const char* name;
        const DataLayout& layout;
    } cases[] = {
        {"kStageLayout", kStageLayout},
        {"kPlayerLayout", kPlayerLayout},
        {"kEnemyLayout", kEnemyLayout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string game = described(c.name, c.layout);
        std::istringstream lines(tool);
        std::string seen;
        for (std::string line; std::getline(lines, line);) {
            // The space after the name keeps a layout whose name merely begins the same from
            // matching.
            if (line.compare(0, std::strlen(c.name) + 1, std::string(c.name) + " ") == 0) {
                seen += line + "\n";
            }
        }
        EXPECT_EQ(seen, game);
    }
}

} // namespace
