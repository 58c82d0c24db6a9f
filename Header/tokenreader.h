#ifndef JOGO_TOKENREADER_H
#define JOGO_TOKENREADER_H

#include <istream>
#include <string>

// Reads the game's data files: tokens separated by any white space, a word
// being everything up to the next blank and an integer a decimal number with
// an optional sign, read the way the stream's >> reads them. Each read tells
// a token that is missing (the file ended) from one that is malformed.
class TokenReader {
  public:
    enum eToken { eRead, eMissing, eMalformed };

    explicit TokenReader(std::istream& in) : mIn(in) {}

    eToken word(std::string& out);
    // A number outside the int range is malformed.
    eToken integer(int& out);

  private:
    std::istream& mIn;
};

#endif
