#include "tokenreader.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(TokenReader, ReadsWordsAndIntegersAcrossAnyWhiteSpace) {
    std::istringstream in("  data/a.png\t\n -12\r\n+7   x9 ");
    TokenReader r(in);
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
    EXPECT_EQ(r.word(w), TokenReader::eMissing);
    EXPECT_EQ(r.integer(n), TokenReader::eMissing);
}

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
        std::istringstream in(c.text);
        TokenReader r(in);
        int n = 0;
        EXPECT_EQ(r.integer(n), c.expected);
    }
}

} // namespace
