/*
 * Checks TokenReader on texts held in memory: what word and integer return, which place is
 * reported afterwards, and which reader counts as the one at work. The file name given to a reader
 * is only a label here, as the text comes with it. Most checks are tables of cases, traced by name
 * or text so that a failure tells which one broke.
 */
#include "tokenreader.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(TokenReader, ReadsWordsAndIntegersAcrossAnyWhiteSpace) {
    TokenReader r("t.txt", "  data/a.png\t\n -12\r\n+7   x9 ");
    std::string w;
    int n = 0;
    EXPECT_EQ(r.word(w), TokenReader::eRead);
    EXPECT_EQ(w, "data/a.png");
    EXPECT_EQ(r.integer(n), TokenReader::eRead);
    EXPECT_EQ(n, -12);
    EXPECT_EQ(r.integer(n), TokenReader::eRead);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(r.word(w), TokenReader::eRead);
    EXPECT_EQ(w, "x9");
    // Only blanks remain after "x9", and they count as no token for either kind of read.
    EXPECT_EQ(r.word(w), TokenReader::eMissing);
    EXPECT_EQ(r.integer(n), TokenReader::eMissing);
}

// Missing means nothing but white space is left; malformed means a token is there but gives no
// int. 99999999999 is past the range of int and so malformed, while -2147483648 is the lowest int
// and still reads.
TEST(TokenReader, TellsAMissingIntegerFromAMalformedOne) {
    const struct {
        const char* text;
        TokenReader::eToken expected;
    } cases[] = {
        {"", TokenReader::eMissing},
        {"   \n\t", TokenReader::eMissing},
        {"abc", TokenReader::eMalformed},
        {"-", TokenReader::eMalformed},
        {"99999999999", TokenReader::eMalformed},
        {"-2147483648", TokenReader::eRead},
        {"12abc", TokenReader::eRead}, // the number, then "abc" is the next token
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TokenReader r("t.txt", c.text);
        int n = 0;
        EXPECT_EQ(r.integer(n), c.expected);
    }
}

// Reads `reads` ('w' a word, 'i' an integer) and gives the place of the
// token at hand after the last one.
TokenReader::Place placeAfter(const std::string& text, const std::string& reads) {
    TokenReader r("t.txt", text);
    std::string w;
    int n = 0;
    // Results are dropped on purpose: a read that fails also decides the place.
    for (char c : reads) {
        if (c == 'w') {
            r.word(w);
        } else {
            r.integer(n);
        }
    }
    return r.place();
}

// Lines and columns count from 1, and a tab is one column: in "  \tc" the c is at column 4. A
// malformed token is not consumed, so further integer reads stay on it. When a token is missing,
// the place is just past the last one read, as column 4 in "a 5 ", or 1, 1 if there was none.
TEST(TokenReader, PlacesTheTokenAtHandByLineAndColumn) {
    const struct {
        const char* name;
        const char* text;
        const char* reads;
        int line, column;
    } cases[] = {
        {"first token", "abc 12", "w", 1, 1},
        {"after blanks", "abc   12", "wi", 1, 7},
        {"on a later line", "a\nb\n  \tc", "www", 3, 4},
        {"crlf lines", "a\r\nb", "ww", 2, 1},
        {"malformed integer", "a\n  x9", "wi", 2, 3},
        {"too large an integer", "1 99999999999", "ii", 1, 3},
        {"a malformed one stays the place", "a x 5", "wiii", 1, 3},
        {"missing after trailing blanks", "a 5 \n\n", "wii", 1, 4},
        {"missing when the last token ends the text", "a\n55", "wiw", 2, 3},
        {"missing in an empty file", "", "i", 1, 1},
        {"missing in a blank file", " \n \n", "w", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TokenReader::Place p = placeAfter(c.text, c.reads);
        EXPECT_EQ(p.line, c.line);
        EXPECT_EQ(p.column, c.column);
    }
}

TEST(TokenReader, PointsAtAnEarlierTokenUntilTheNextRead) {
    TokenReader r("t.txt", "img.png 7 100\nnext");
    std::string w;
    int n = 0;
    r.word(w);
    // Taken before the integers are read, since each read moves on to its own token. Without
    // pointAt the place would be that of "100", at column 11.
    const size_t image = r.tokenStart();
    r.integer(n);
    r.integer(n);
    r.pointAt(image);
    EXPECT_EQ(r.place().column, 1);
    r.word(w);
    EXPECT_EQ(r.place().line, 2);
}

// Readers nest like scopes: a new one takes over, and its end hands the role back to the one
// around it, or to nobody.
TEST(TokenReader, TheInnermostLiveReaderIsTheOneAtWork) {
    EXPECT_EQ(TokenReader::innermost(), nullptr);
    {
        TokenReader outer("stage.txt", "x");
        EXPECT_EQ(TokenReader::innermost(), &outer);
        {
            TokenReader inner("enemy.txt", "y");
            EXPECT_EQ(TokenReader::innermost()->file(), "enemy.txt");
        }
        EXPECT_EQ(TokenReader::innermost(), &outer);
    }
    EXPECT_EQ(TokenReader::innermost(), nullptr);
}

} // namespace
