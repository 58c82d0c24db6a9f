/*
 * Splits a text into words and integers while remembering where the current token starts, so that
 * a fault can be given a line and column. Live readers form a chain through mOuter, with
 * innermost() giving the newest.
 */
#include "tokenreader.h"

namespace {

TokenReader* innermostReader = nullptr;

} // namespace

TokenReader::TokenReader(std::string file, const std::string& text)
    : mFile(std::move(file)), mIn(text), mOuter(innermostReader) {
    innermostReader = this;
}

TokenReader::~TokenReader() {
    // Correct only if readers die in reverse order of creation, as nested locals do.
    innermostReader = mOuter;
}

const TokenReader* TokenReader::innermost() {
    return innermostReader;
}

bool TokenReader::nextToken() {
    if (mIn.fail()) {
        return false; // the reader already answered eMalformed at that token
    }
    if (mIn.eof()) {
        // The last token ran up to the end of the text.
        mTokenStart = mAtHand = mIn.str().size();
        return false;
    }
    // Taken before skipping whitespace, so a missing token is placed right after the last one, not
    // after trailing blank lines.
    const std::streamoff end = mIn.tellg();
    mIn >> std::ws;
    if (mIn.eof()) {
        mTokenStart = mAtHand = static_cast<size_t>(end);
        return false;
    }
    mTokenStart = mAtHand = static_cast<size_t>(static_cast<std::streamoff>(mIn.tellg()));
    return true;
}

TokenReader::eToken TokenReader::word(std::string& out) {
    if (!nextToken() || !(mIn >> out)) {
        return eMissing;
    }
    return eRead;
}

TokenReader::eToken TokenReader::integer(int& out) {
    if (!nextToken()) {
        return eMissing;
    }
    // A number too big for int also fails here, while "12abc" reads as 12 and leaves "abc" for the
    // next read.
    if (!(mIn >> out)) {
        return eMalformed;
    }
    return eRead;
}

TokenReader::Place TokenReader::place() const {
    return placeOf(mIn.str(), mAtHand);
}

TokenReader::Place TokenReader::placeOf(const std::string& text, size_t offset) {
    Place p{1, 1};
    const size_t end = offset < text.size() ? offset : text.size();
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++p.line;
            p.column = 1;
        } else {
            ++p.column;
        }
    }
    return p;
}
