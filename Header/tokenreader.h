#ifndef JOGO_TOKENREADER_H
#define JOGO_TOKENREADER_H

#include <cstddef>
#include <sstream>
#include <string>

// Reads the game's data files: tokens separated by any white space, a word
// being everything up to the next blank and an integer a decimal number with
// an optional sign, read the way the stream's >> reads them. Each read tells
// a token that is missing (the file ended) from one that is malformed.
//
// A reader also knows where it is, so that a fault can name the line and
// column of the token it is about. While a reader lives it is the innermost
// one (the latest made of those alive): a fault met while it reads, or while
// a file it names is being loaded, is about its token at hand.
class TokenReader {
  public:
    enum eToken { eRead, eMissing, eMalformed };

    // Reads `text`, the whole of the data file `file`. The name only says
    // where a fault lies; nothing is opened.
    TokenReader(std::string file, const std::string& text);
    ~TokenReader();
    TokenReader(const TokenReader&) = delete;
    TokenReader& operator=(const TokenReader&) = delete;

    eToken word(std::string& out);
    // A number outside the int range is malformed.
    eToken integer(int& out);

    // Byte offset of the first character of the token last read or tried. A
    // token found missing is placed right after the last token before it.
    size_t tokenStart() const { return mTokenStart; }
    // Makes the token at `offset` (a tokenStart() of an earlier read) the
    // token at hand until the next read: the reader is acting on it.
    void pointAt(size_t offset) { mAtHand = offset; }

    struct Place {
        int line;   // from 1
        int column; // from 1, in bytes (a tab is one)
    };
    const std::string& file() const { return mFile; }
    // Where the token at hand starts: the last one read or tried, or the one
    // pointAt chose since.
    Place place() const;
    // The place of byte `offset` of `text`, counted the same way; past the
    // end is the end.
    static Place placeOf(const std::string& text, size_t offset);

    // The innermost reader alive, or null when no file is being read.
    static const TokenReader* innermost();

  private:
    // Skips the blanks before the next token and notes where it starts.
    // False when the text has ended or an earlier read failed.
    bool nextToken();

    std::string mFile;
    std::istringstream mIn;
    size_t mTokenStart = 0;
    size_t mAtHand = 0;
    TokenReader* mOuter;
};

#endif
