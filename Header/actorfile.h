#ifndef JOGO_ACTORFILE_H
#define JOGO_ACTORFILE_H

#include "spritebase.h"
#include "tokenreader.h"

#include <sstream>
#include <string>

// The player's and the enemies' data files share one way of failing: one line
// on standard error, "<Who>:: <fault>: <file name>", and exit status 1.
class ActorFile {
  public:
    // Reads `file` whole; ends the program with "<who>:: error on file: " if
    // it cannot be read (or is not a regular file).
    ActorFile(const std::string& file, const char* who);

    // The next token; a missing or malformed one ends the program with
    // "<who>:: bad or missing value in file: ".
    std::string word();
    int integer();

    // Reads `count` frame records (image name, state, display time in ms) into
    // `frames`, in file order. A state below `lowestState` or above 6 ends
    // the program with "<who>:: invalid state: ".
    void readFrames(SpriteBase& frames, int count, int lowestState);

    // Ends the program with "<who>:: <message>: <file name>".
    [[noreturn]] void fail(const char* message);

  private:
    std::string mFile;
    const char* mWho;
    std::istringstream mStream;
    TokenReader mReader;
};

#endif
