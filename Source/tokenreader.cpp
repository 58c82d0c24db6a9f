#include "tokenreader.h"

TokenReader::eToken TokenReader::word(std::string& out) {
    if (!(mIn >> out)) {
        return eMissing;
    }
    return eRead;
}

TokenReader::eToken TokenReader::integer(int& out) {
    if (!mIn.good()) {
        return eMissing;
    }
    mIn >> std::ws;
    if (mIn.eof()) {
        return eMissing;
    }
    if (!(mIn >> out)) {
        return eMalformed;
    }
    return eRead;
}
