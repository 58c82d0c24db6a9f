#ifndef JOGO_ACTORFILE_H
#define JOGO_ACTORFILE_H

#include "datalayout.h"
#include "spritebase.h"
#include "tokenreader.h"

#include <string>

// The player's and the enemies' data files share one way of failing: one line
// on standard error, "<Who>:: <fault>: <file name>", and exit status 1.
class ActorFile {
  public:
    // Reads `file` whole; ends the program with "<who>:: error on file: " if
    // it cannot be read (or is not a regular file).
    ActorFile(const std::string& file, const char* who);

    // The next values, `fields` in their order; a missing or malformed one
    // ends the program with "<who>:: bad or missing value in file: ".
    FieldValues values(FieldList fields);

    // The count of `layout`'s records, read as values are; one of 0 or less
    // ends the program with "<who>:: <layout.countFault>: ".
    int count(const DataLayout& layout);

    // Reads `count` frame records (kFrameRecord: image name, state, display
    // time in ms) into `frames`, in file order, each frame loaded as its
    // record is read. A state below `layout.lowestState` or above 6 ends the
    // program with "<who>:: invalid state: ". Call it right after count():
    // afterwards the count is the token at hand, for a fault of the frame
    // list as a whole (no MainSprite frame).
    void readFrames(SpriteBase& frames, int count, const DataLayout& layout);

    // Ends the program with "<who>:: <message>: <file name>".
    [[noreturn]] void fail(const char* message);

  private:
    // The whole of `file`, or the program ends with "<who>:: error on file: ".
    static std::string readWhole(const std::string& file, const char* who);
    [[noreturn]] static void fail(const char* who, const char* message, const std::string& file);

    std::string mFile;
    const char* mWho;
    TokenReader mReader;
};

#endif
