#ifndef JOGO_DATALAYOUT_H
#define JOGO_DATALAYOUT_H

// The three data files' layouts as the checker's notes name them.

#include "filenotes.h"

#include <vector>

namespace notes {

// What the game's readers read, value by value, in their order (stage.cpp,
// npc.cpp, pc.cpp and ActorFile::readFrames read them; these are the names
// a stage maker knows them by).
struct Field {
    const char* name;
    bool number;
    bool ms = false;   // a time in milliseconds
    bool file = false; // the name of a file or image
};

struct Layout {
    std::vector<Field> head; // before the count
    const char* count;
    const char* one; // what the count counts
    const char* many;
    std::vector<Field> record;
    bool countAboveZero; // a count of 0 or less stops the reader
    int stateField;      // index into record, -1 for none
    int lowestState;     // the reader's lowest valid state
};

// The layout of a data file of `kind`.
const Layout& layoutOf(eDataFile kind);

} // namespace notes

#endif
